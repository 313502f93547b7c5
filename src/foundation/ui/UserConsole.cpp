#include "foundation/ui/UserConsole.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>

#include "foundation/IniFile.h"
#include "foundation/ui/ConsoleLog.h"

namespace quillora {

// Left behind by writers on any thread; the append tick on the GUI thread picks it up.
struct TUserConsole::TLink {
    std::atomic<bool> Dirty{true};
};

namespace {
QPointer<TUserConsole> GUserConsole;
} // namespace

TConsoleRGB UserConsoleColorRGB(std::uint8_t colorCode)
{
    return colorCode <= 7 ? ConsoleColorRGB(colorCode) : TConsoleRGB{0, 0, 0};
}

TUserConsole::TUserConsole(QWidget* parent) : TFormDockableRollUp(parent), FLink(std::make_shared<TLink>())
{
    setObjectName("UserConsole");
    resize(346, 299);
    FCore.Clear();  // no start line here
    FCore.SetCaptionText("User Console");
    SetCaption("User Console");
    // Only the fade choice stays in the caption menu.
    AutoRollup1()->setVisible(false);
    DockasTab1()->setVisible(false);
    RefreshUI1()->setVisible(false);
    for (int degree : {0, 1, 2})
        connect(FadeItem(degree), &QAction::triggered, this, [this] { setWindowOpacity(FadeAlphaValue() / 255.0); });

    auto* content = new QWidget;
    SetContentFrame(content);
    FLog = std::make_unique<TConsoleLog>(content, &UserConsoleColorRGB);
    FMemo = FLog->Memo();

    FPopupMenu = new QMenu(this);
    FPopupMenu->setObjectName("PopupMenu");
    FLog->SetPopupMenu(*FPopupMenu, [this] { Clear(); });

    FTimerBuffer = new QTimer(this);
    FTimerBuffer->setObjectName("Timer_Buffer");
    FTimerBuffer->setInterval(1000);
    connect(FTimerBuffer, &QTimer::timeout, this, [this] { FCore.FlushThreadBuffer(); });
    FTimerBuffer->start();
    FTimerAppend = new QTimer(this);
    FTimerAppend->setInterval(AppendTickMs);
    connect(FTimerAppend, &QTimer::timeout, this, [this] {
        if (FLink->Dirty.exchange(false)) Flush();
    });
    FTimerAppend->start();
    Chrome().TranslateTexts();
    FCore.SetOnChanged([link = FLink](TConsole&) { link->Dirty = true; });
    Flush();
}

TUserConsole::~TUserConsole() { FCore.SetOnChanged({}); }

void TUserConsole::Init(TMemIniFile* appStorage)
{
    TFormDockable::Init(appStorage);
    FCore.SetNowQuitting(false);
}

void TUserConsole::RestoreState(const TMemIniFile& ini)
{
    TFormDockableRollUp::RestoreState(ini);
    SetFadeAlphaDegree(1);
    setWindowOpacity(FadeAlphaValue() / 255.0);
}

void TUserConsole::Display(std::string_view msg, std::uint8_t colorCode, bool noDuplicate)
{
    FCore.Display(msg, colorCode, noDuplicate);
}

void TUserConsole::Flush()
{
    FLog->Sync(FCore, isVisible());
    SetCaption(QString::fromStdString(FCore.Caption()));
}

QString TUserConsole::StatusText() const { return FLog->StatusPanel()->text(); }

TUserConsole* OpenStylusDataStream(TMemIniFile* appStorage)
{
    if (!GUserConsole) {
        GUserConsole = new TUserConsole;
        GUserConsole->Init(appStorage);
    }
    GUserConsole->show();
    GUserConsole->SlotDisplay(0, "Format: Type Pos(x,y) Sub-pixel-Pos(x,y) Pressure Tilt(x,y) Twist");
    GUserConsole->Display("[Move stylus in main window to log stylus data]", 3, false);
    return GUserConsole;
}

TUserConsole* UserConsole() { return GUserConsole; }

} // namespace quillora
