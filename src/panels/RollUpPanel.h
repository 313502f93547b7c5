#pragma once
// A roll-up section of a panel (scExPanel_*): a caption bar that rolls the contents up to the
// bar and down again.

#include <QWidget>
#include <functional>

class QToolButton;
class QVBoxLayout;

namespace quillora {

class TRollUpPanel : public QWidget {
public:
    TRollUpPanel(QWidget* parent, const char* objectName, const QString& caption);
    QWidget* Content() const { return FContent; }
    QVBoxLayout* ContentLayout() const { return FLayout; }
    QToolButton* CaptionButton() const { return FCaption; }
    bool RollUpState() const { return FRolledUp; }
    void SetRollUpState(bool rolledUp);
    std::function<void(bool rolledUp)> OnRollChange;

private:
    QToolButton* FCaption;
    QWidget* FContent;
    QVBoxLayout* FLayout;
    bool FRolledUp = false;
};

// A panel's scrolling column of roll-up sections: a frameless scroll area named scrollName fills
// the panel; sections are added to the returned column, whose widget is the scrolled box.
QVBoxLayout* NewRollUpColumn(QWidget* panel, const char* scrollName);
// A roll-up section at the end of such a column.
TRollUpPanel* AddRollUpSection(QVBoxLayout* column, const char* objectName, const QString& caption);

} // namespace quillora
