#include "panels/SCForm.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QSizeGrip>
#include <QToolButton>

namespace quillora {

namespace {

enum class TCaptionGlyph { cgMinimize, cgMaximize, cgRestore };

// The caption glyphs, drawn in the caption text's colour at the given alpha.
QIcon CaptionGlyph(TCaptionGlyph which, const QColor& color, int alpha)
{
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    QColor c = color;
    c.setAlpha(alpha);
    p.setPen(QPen(c, 1));
    switch (which) {
    case TCaptionGlyph::cgMinimize: p.drawLine(5, 10, 14, 10); break;
    case TCaptionGlyph::cgMaximize: p.drawRect(5, 5, 9, 9); break;
    case TCaptionGlyph::cgRestore:
        p.drawRect(5, 7, 7, 7);
        p.drawPolyline(QPolygon({{7, 7}, {7, 5}, {14, 5}, {14, 12}, {12, 12}}));
        break;
    }
    return QIcon(pm);
}

QToolButton* MakeCaptionButton(QWidget* parent, const char* name)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setFixedSize(45, 33);
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoRaise(true);
    return b;
}

} // namespace

TSCForm::TSCForm(QWidget* owner, int captionHeight) : TSCFormBase(owner, captionHeight)
{
    TCaptionBar* bar = Chrome().CaptionBar();
    FMinButton = MakeCaptionButton(bar, "MinButton");
    FMaxButton = MakeCaptionButton(bar, "MaxButton");
    FMinButton->setFixedHeight(captionHeight);
    FMaxButton->setFixedHeight(captionHeight);
    bar->AddButton(FMinButton);
    bar->AddButton(FMaxButton);
    connect(FMinButton, &QToolButton::clicked, this, [this] { MinButtonClick(); });
    connect(FMaxButton, &QToolButton::clicked, this, [this] { MaxButtonClick(); });
    Chrome().LabelCaption()->installEventFilter(this);
    PaintGlyphs();
}

void TSCForm::PaintGlyphs()
{
    const QColor text = Chrome().LabelCaption()->palette().color(QPalette::WindowText);
    FMinButton->setIcon(CaptionGlyph(TCaptionGlyph::cgMinimize, text, FGlyphAlpha));
    FMaxButton->setIcon(CaptionGlyph(FClientMaximized ? TCaptionGlyph::cgRestore : TCaptionGlyph::cgMaximize, text, FGlyphAlpha));
}

void TSCForm::LabelCaptionDblClick()
{
    if (FClientMaximized)
        DoClientRestore();
    else
        DoClientMaximize();
}

void TSCForm::MinButtonClick()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) w->showMinimized();
}

void TSCForm::DoClientMaximize()
{
    Chrome().SetBorderColor(Qt::black);
    FRestoreGeometry = geometry();
    FClientMaximized = true;
    PaintGlyphs();
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect work = s->availableGeometry();
    // Not resizable while it fills the work area: no grip, and a fixed size.
    Chrome().SizeBox()->hide();
    setFixedSize(work.size());
    setGeometry(work);
}

void TSCForm::DoClientRestore()
{
    Chrome().SetBorderColor(palette().color(QPalette::Highlight));
    FClientMaximized = false;
    PaintGlyphs();
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    Chrome().SizeBox()->setVisible(Chrome().UseResizeBox());
    if (FRestoreGeometry.isValid()) setGeometry(FRestoreGeometry);
}

void TSCForm::changeEvent(QEvent* e)
{
    TSCFormBase::changeEvent(e);
    if (e->type() == QEvent::ActivationChange) {
        FGlyphAlpha = isActiveWindow() ? ActiveGlyphAlpha : InactiveGlyphAlpha;
        PaintGlyphs();
    }
}

bool TSCForm::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == Chrome().LabelCaption() && e->type() == QEvent::MouseButtonDblClick) {
        LabelCaptionDblClick();
        return true;
    }
    return TSCFormBase::eventFilter(watched, e);
}

} // namespace quillora
