// The navigator window and its refresh schedule.

#include "mainwindow/FormThumbnail.h"

#include "foundation/IniFile.h"
#include "foundation/Language.h"
#include "foundation/ui/UIHelpers.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QSaveFile>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

namespace quillora {

namespace {

QImage ToImage(const TBitmap32& b)
{
    if (b.Empty()) return {};
    QImage image(b.Width(), b.Height(), QImage::Format_RGB32);
    for (int y = 0; y < b.Height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < b.Width(); ++x) line[x] = QRgb(b.Pixel(x, y)) | 0xFF000000u;
    }
    return image;
}

} // namespace

// The picture's surface: drawn from the kept picture only, so it changes when the picture is
// refreshed, never on its own.
class TFormThumbnail::TViewer : public QWidget {
public:
    TViewer(TFormThumbnail& owner) : QWidget(&owner), FOwner(owner)
    {
        setObjectName(QStringLiteral("GLSceneViewer_Thumb"));
        setAccessibleName(Tr("Whole View"));
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, QColor(96, 96, 100));
        setPalette(pal);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        FOwner.PaintPicture(p);
    }
    void contextMenuEvent(QContextMenuEvent* e) override { FOwner.FMenu->popup(e->globalPos()); }

private:
    TFormThumbnail& FOwner;
};

TFormThumbnail::TFormThumbnail(TNavigatorHost& host, QWidget* parent) : QWidget(parent, Qt::Tool), FHost(host)
{
    setObjectName(QStringLiteral("FormThumbnail"));
    setWindowTitle(Tr("Whole View"));
    setAccessibleName(Tr("Whole View"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FViewer = new TViewer(*this);
    layout->addWidget(FViewer);
    resize(240, 180);
    MakeMenu();
    // A resize re-renders once it has settled, not on every step of the drag.
    FTimerResizing.setSingleShot(true);
    FTimerResizing.setInterval(100);
    QObject::connect(&FTimerResizing, &QTimer::timeout, this, [this] { RefreshThumbnail(); });
}

void TFormThumbnail::MakeMenu()
{
    FMenu = new QMenu(this);
    FMenu->setObjectName(QStringLiteral("PM"));
    QMenu* transform = FMenu->addMenu(Tr("Transform"));
    auto* transforms = new QActionGroup(transform);
    for (auto [text, r] : {std::pair{"None", TRotation90::roNone}, std::pair{"Mirror", TRotation90::trMirror},
                           std::pair{"Rotate CW 90", TRotation90::roCW90}, std::pair{"Rotate CCW 90", TRotation90::roCCW90},
                           std::pair{"Rotate 180", TRotation90::ro180}}) {
        QAction* a = transform->addAction(Tr(text));
        a->setCheckable(true);
        a->setChecked(r == TRotation90::roNone);
        transforms->addAction(a);
        QObject::connect(a, &QAction::triggered, this, [this, r = r] { SetTransformation(r); });
    }
    QMenu* refresh = FMenu->addMenu(Tr("Refresh"));
    auto* modes = new QActionGroup(refresh);
    struct TChoice {
        const char* Text;
        TUpdateMode Mode;
        int Divisor;
    };
    for (const TChoice& c : {TChoice{"Not while stroking", TUpdateMode::umAfterStroke, 0},
                             TChoice{"Slow", TUpdateMode::umInteractive, 0}, TChoice{"Fast", TUpdateMode::umRealTime, 15},
                             TChoice{"Real-time", TUpdateMode::umRealTime, 5}}) {
        QAction* a = refresh->addAction(Tr(c.Text));
        a->setCheckable(true);
        a->setChecked(c.Mode == TUpdateMode::umAfterStroke);
        modes->addAction(a);
        QObject::connect(a, &QAction::triggered, this, [this, c] {
            FUpdateMode = c.Mode;
            if (OnUpdateModeChosen) OnUpdateModeChosen(c.Mode, c.Divisor);
        });
    }
}

QWidget* TFormThumbnail::Viewer() const { return FViewer; }

int TFormThumbnail::ThumbnailFrameWidth() const
{
    return std::max(1, (FlippedXY() ? height() : width()) - 6);
}

int TFormThumbnail::ThumbnailFrameHeight() const
{
    return std::max(1, (FlippedXY() ? width() : height()) - 6);
}

TDim2D TFormThumbnail::SpriteDim() const
{
    return FHost.PaintDim().ScaleToMax(TDim2D{ThumbnailFrameWidth(), ThumbnailFrameHeight()});
}

QRect TFormThumbnail::SpriteRect() const
{
    const TDim2D d = SpriteDim();
    const int w = FlippedXY() ? d.Height : d.Width, h = FlippedXY() ? d.Width : d.Height;
    return QRect((width() - w) / 2, (height() - h) / 2, w, h);
}

void TFormThumbnail::SetTransformation(TRotation90 r)
{
    FRotation = r;
    FTimerResizing.start();
    FViewer->update();
}

void TFormThumbnail::PaintPicture(QPainter& p) const
{
    if (FPicture.isNull()) return;
    const TDim2D d = SpriteDim();
    const QRect sprite = SpriteRect();
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.translate(QRectF(sprite).center());
    switch (FRotation) {
    case TRotation90::roCW90: p.rotate(90); break;
    case TRotation90::roCCW90: p.rotate(-90); break;
    case TRotation90::ro180: p.rotate(180); break;
    case TRotation90::trMirror: p.scale(-1, 1); break;
    case TRotation90::roNone: break;
    }
    p.drawImage(QRectF(-d.Width / 2.0, -d.Height / 2.0, d.Width, d.Height), FPicture);
    p.restore();
    // A black outline around the picture.
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(sprite.adjusted(-1, -1, 0, 0));
}

QImage TFormThumbnail::Shown() const
{
    QImage out(size(), QImage::Format_RGB32);
    out.fill(FViewer->palette().color(QPalette::Window));
    QPainter p(&out);
    PaintPicture(p);
    return out;
}

void TFormThumbnail::RefreshThumbnail()
{
    if (FRefreshing) return;
    FRefreshing = true;
    try {
        // Rendered at twice the room it gets, so the shrunk picture stays sharp.
        const TDim2D frame{2 * ThumbnailFrameWidth(), 2 * ThumbnailFrameHeight()};
        const TBitmap32 b = FHost.RenderWholeView(FHost.PaintDim().ScaleToMax(frame));
        if (!b.Empty()) {
            FPicture = ToImage(b);
            ++FRefreshCount;
            FViewer->update();
        }
    } catch (const std::exception& e) {
        FHost.Log(std::string("Whole view not refreshed: ") + e.what());  // the last picture stays
    }
    FRefreshing = false;
}

bool TFormThumbnail::SaveThumbnailToFile(const std::string& fileName, int quality)
{
    QElapsedTimer watch;
    watch.start();
    RefreshThumbnail();
    bool ok = false;
    if (!FPicture.isNull()) {
        const QString name = QString::fromStdString(fileName);
        const QString ext = QFileInfo(name).suffix().toLower();
        const char* format = ext == "jpg" || ext == "jpeg" ? "JPEG" : ext == "png" ? "PNG" : nullptr;
        if (format != nullptr) {
            QSaveFile file(name);  // written aside, renamed over the target only when complete
            ok = file.open(QIODevice::WriteOnly) && FPicture.save(&file, format, quality) && file.commit();
        }
    }
    char line[96];
    std::snprintf(line, sizeof line, "SaveThumbnailToFile Time: %.0f ms", double(watch.elapsed()));
    FHost.Log(line);
    return ok;
}

void TFormThumbnail::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    FTimerResizing.start();
}

void TFormThumbnail::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    RefreshThumbnail();
}

void TFormThumbnail::closeEvent(QCloseEvent* e)
{
    QWidget::closeEvent(e);
    if (OnClosed) QTimer::singleShot(0, this, [this] {
            if (OnClosed) OnClosed();
        });
}

// ---------------------------------------------------------------- the navigator

TNavigator::TNavigator(TNavigatorHost& host) : FHost(host)
{
    FTimer.setInterval(1000);
    QObject::connect(&FTimer, &QTimer::timeout, [this] { TimerTick(); });
}

TNavigator::~TNavigator() { FreeOnDemand(); }

void TNavigator::CreateOnDemand()
{
    if (FWindow) return;
    FWindow = new TFormThumbnail(FHost, FHost.MainWindow());
    FWindow->OnUpdateModeChosen = [this](TUpdateMode, int divisor) {
        if (divisor > 0) FFrameDivisor = divisor;
    };
    FWindow->OnClosed = [this] { FreeOnDemand(); };
    RestorePlace();
    FTimer.start();
}

void TNavigator::SavePlace() const
{
    if (!Storage || !FWindow) return;
    const QRect g = FWindow->geometry();
    if (g.width() <= 0 || g.height() <= 0) return;
    Storage->WriteInteger("FormThumbnail", "Left", g.x());
    Storage->WriteInteger("FormThumbnail", "Top", g.y());
    Storage->WriteInteger("FormThumbnail", "Width", g.width());
    Storage->WriteInteger("FormThumbnail", "Height", g.height());
}

void TNavigator::RestorePlace()
{
    if (!Storage) return;
    const int w = Storage->ReadInteger("FormThumbnail", "Width", 0), h = Storage->ReadInteger("FormThumbnail", "Height", 0);
    // A damaged size is no place: the window keeps its own.
    if (w < 64 || h < 64 || w > 16384 || h > 16384) return;
    const QRect place(Storage->ReadInteger("FormThumbnail", "Left", 0), Storage->ReadInteger("FormThumbnail", "Top", 0), w, h);
    FWindow->resize(w, h);
    // Only where a screen shows at least a corner of it.
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->availableGeometry().intersects(place.adjusted(0, 0, -w / 2, -h / 2))) {
            FWindow->move(place.topLeft());
            break;
        }
}

void TNavigator::FreeOnDemand()
{
    FTimer.stop();
    if (!FWindow) return;
    SavePlace();
    TFormThumbnail* w = FWindow;
    FWindow = nullptr;
    w->OnClosed = nullptr;
    w->OnUpdateModeChosen = nullptr;
    w->hide();
    w->deleteLater();
}

void TNavigator::Toggle()
{
    if (FWindow && FWindow->isVisible()) {
        FreeOnDemand();
        return;
    }
    CreateOnDemand();
    FWindow->show();
    FWindow->raise();
}

TUpdateMode TNavigator::GetThumbnailUpdateMode() const
{
    return FWindow ? FWindow->UpdateMode() : TUpdateMode::umAfterStroke;
}

void TNavigator::RefreshPerUpdateMode(bool isStroking)
{
    if (GetThumbnailUpdateMode() == TUpdateMode::umAfterStroke && isStroking) return;
    TryRefreshThumbnail();
}

void TNavigator::TryRefreshThumbnail()
{
    if (FWindow && FWindow->isVisible()) FWindow->RefreshThumbnail();
}

void TNavigator::FrameRendered(bool isStroking)
{
    if (GetThumbnailUpdateMode() != TUpdateMode::umRealTime) return;
    if (++FFrameCount % FFrameDivisor == 0) RefreshPerUpdateMode(isStroking);
}

void TNavigator::TimerTick()
{
    if (GetThumbnailUpdateMode() == TUpdateMode::umRealTime) return;
    RefreshPerUpdateMode(FHost.Stroking());
}

bool TNavigator::SaveThumbnailToFile(const std::string& fileName, int quality)
{
    CreateOnDemand();
    return FWindow->SaveThumbnailToFile(fileName, quality);
}

} // namespace quillora
