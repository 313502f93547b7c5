#pragma once
// TSCForm: the styled window with its own caption bar that also carries minimise and maximise
// buttons. Maximising fills the screen's work area as a client-area maximise (the window keeps
// its normal state, so no window manager decides its size) and remembers the former geometry
// for the restore. The main window and the cloud-storage window derive from it.

#include <QRect>

#include "foundation/ui/SCFormBase.h"

class QToolButton;

namespace quillora {

class TSCForm : public TSCFormBase {
public:
    explicit TSCForm(QWidget* owner = nullptr, int captionHeight = 33);

    QToolButton* MinButton() const { return FMinButton; }
    QToolButton* MaxButton() const { return FMaxButton; }

    bool IsClientMaximized() const { return FClientMaximized; }
    // Double-click on the caption text and the max button: maximise, or restore when maximised.
    void LabelCaptionDblClick();
    void MaxButtonClick() { LabelCaptionDblClick(); }
    // Minimises the whole application: every visible top-level window is minimised.
    void MinButtonClick();

    // Alpha of the caption glyphs: 190 while the window is active, 120 while it is not.
    int GlyphAlpha() const { return FGlyphAlpha; }
    static constexpr int ActiveGlyphAlpha = 190, InactiveGlyphAlpha = 120;

protected:
    // Black border, no resizing, the restore glyph; then the work-area geometry.
    virtual void DoClientMaximize();
    // Highlight-coloured border, resizable again, the maximise glyph; then the former geometry.
    virtual void DoClientRestore();
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void PaintGlyphs();
    QToolButton* FMinButton;
    QToolButton* FMaxButton;
    bool FClientMaximized = false;
    QRect FRestoreGeometry;
    int FGlyphAlpha = ActiveGlyphAlpha;
};

} // namespace quillora
