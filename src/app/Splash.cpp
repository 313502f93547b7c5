#include "app/Splash.h"

#include "foundation/GlobalPaths.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include <algorithm>

namespace quillora {

namespace {

TFormSplash* GSplash = nullptr;

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, const QRect& box, int pointSize,
                  Qt::Alignment align)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(box);
    label->setAlignment(align);
    QFont font = label->font();
    font.setPointSize(pointSize);
    label->setFont(font);
    return label;
}

} // namespace

void TSplashFade::Step(int& alpha, bool& moveDown)
{
    AnimateStep -= 20;
    alpha = AnimationEnabled ? std::clamp(AnimateStep, 0, 255) : 255;
    moveDown = AnimationEnabled && AnimateStep < 255;
}

TFormSplash::TFormSplash(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("FormSplash"));
    setFixedSize(404, 212);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    p.setColor(QPalette::WindowText, QColor(230, 230, 230));
    setPalette(p);
    MakeLabel(this, "LabelTitle", QStringLiteral("Quillora"), QRect(0, 48, 404, 60), 30, Qt::AlignCenter);
    FMessage = MakeLabel(this, "LabelMessage", QStringLiteral("Initializing..."), QRect(0, 140, 404, 24), 10,
                         Qt::AlignCenter);
    MakeLabel(this, "Label_Compile_Time", QStringLiteral("v. ") + QString::fromStdString(BuildDateText()),
              QRect(12, 186, 200, 18), 8, Qt::AlignLeft | Qt::AlignVCenter);
    MakeLabel(this, "Label_BitVersion", QStringLiteral("x64"), QRect(292, 186, 100, 18), 8,
              Qt::AlignRight | Qt::AlignVCenter);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

void TFormSplash::SetMessage(const QString& text)
{
    FMessage->setText(text);
    FMessage->repaint();
}

QString TFormSplash::Message() const { return FMessage->text(); }

void TFormSplash::AnimationProgress()
{
    int alpha = 255;
    bool down = false;
    FFade.Step(alpha, down);
    setWindowOpacity(alpha / 255.0);
    if (down) move(pos() + QPoint(0, 1));
}

TFormSplash* Splash() { return GSplash; }
void SetSplash(TFormSplash* form) { GSplash = form; }

void ShowSplashMessage(const std::string& text)
{
    if (!GSplash) return;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    GSplash->SetMessage(QString::fromStdString(text));
    QApplication::restoreOverrideCursor();
}

void AppendSplashMessage(const std::string& text)
{
    if (!GSplash) return;
    GSplash->SetMessage(GSplash->Message() + QString::fromStdString(text));
}

} // namespace quillora
