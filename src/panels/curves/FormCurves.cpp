#include "panels/curves/FormCurves.h"

#include "foundation/GlobalPaths.h"
#include "foundation/Language.h"
#include "foundation/QuilloraError.h"
#include "foundation/ui/MessageForm.h"
#include "foundation/ui/ModalAnswerer.h"
#include "foundation/ui/UIHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QInputDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace quillora {

// The picture of the curve; the mouse edits the curve on it.
class TCurveImage : public QWidget {
public:
    TCurveImage(TfrmCurves& form, TAdjustmentCurve& curve, QWidget* parent)
        : QWidget(parent), Picture(TfrmCurves::ImageSize, TfrmCurves::ImageSize, QImage::Format_RGB32), FForm(form), FCurve(curve)
    {
        setObjectName("imgCurve");
        setFixedSize(TfrmCurves::ImageSize, TfrmCurves::ImageSize);
        setToolTip(QString::fromStdString(Translate("Left-click to add point. Right-click to delete point.")));
        setMouseTracking(true);
    }
    QImage Picture;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.drawImage(0, 0, Picture);
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        FCurve.OnMouseDown(TfrmCurves::CurvePointOfImage(e->position().toPoint()), e->button() == Qt::LeftButton,
                           e->button() == Qt::RightButton);
        FForm.Redraw();
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (!(e->buttons() & Qt::LeftButton)) return;
        FCurve.OnMouseMove(TfrmCurves::CurvePointOfImage(e->position().toPoint()), true);
        FForm.Redraw();
    }
    void mouseReleaseEvent(QMouseEvent*) override
    {
        FCurve.OnMouseUp();
        FForm.Redraw();
    }

private:
    TfrmCurves& FForm;
    TAdjustmentCurve& FCurve;
};

namespace {

void BlendPixel(QImage& img, int x, int y, QRgb c, double w)
{
    if (x < 0 || y < 0 || x >= img.width() || y >= img.height()) return;
    const QRgb old = img.pixel(x, y);
    auto mix = [&](int a, int b) { return int(std::nearbyint(a * w + b * (1 - w))); };
    img.setPixel(x, y, qRgb(mix(qRed(c), qRed(old)), mix(qGreen(c), qGreen(old)), mix(qBlue(c), qBlue(old))));
}

// Axis-parallel lines plainly; others one pixel per step along the longer axis, the two
// pixels beside the exact cross coordinate weighted by its fraction.
void DrawSmoothLine(QImage& img, QPainter& p, QPoint a, QPoint b, QRgb c)
{
    if (a.x() == b.x() || a.y() == b.y()) {
        p.setPen(QColor(c));
        p.drawLine(a, b);
        return;
    }
    // Along the longer axis, across the other.
    const bool steep = std::abs(b.y() - a.y()) > std::abs(b.x() - a.x());
    auto along = [&](QPoint q) { return steep ? q.y() : q.x(); };
    auto across = [&](QPoint q) { return steep ? q.x() : q.y(); };
    if (along(a) > along(b)) std::swap(a, b);
    const double slope = double(across(b) - across(a)) / double(along(b) - along(a));
    for (int s = along(a); s <= along(b); ++s) {
        const double t = across(a) + slope * (s - along(a));
        const int t0 = int(std::floor(t));
        const double f = t - t0;
        for (const auto& [u, w] : {std::pair{t0, 1 - f}, std::pair{t0 + 1, f}}) {
            if (steep) BlendPixel(img, u, s, c, w);
            else BlendPixel(img, s, u, c, w);
        }
    }
}

} // namespace

TfrmCurves::TfrmCurves(QWidget* parent, TAdjustmentCurve* curve, TStylusHandler* stylus)
    : QDialog(parent), FCurve(curve ? *curve : AdjustmentCurve()), FStylus(stylus)
{
    setObjectName("frmCurves");
    setWindowTitle(Tr("Stylus Pressure Adjustment"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setFixedSize(437, 372);
    labPreset = new QLabel(Tr("Preset:"), this);
    labPreset->setObjectName("labPreset");
    labPreset->setGeometry(8, 10, 50, 22);
    cbPreset = new QComboBox(this);
    cbPreset->setObjectName("cbPreset");
    cbPreset->setGeometry(60, 8, 300, 24);
    cbPreset->setMaxVisibleItems(20);
    btnAdd = new QPushButton("+", this);
    btnAdd->setObjectName("btnAdd");
    btnAdd->setGeometry(366, 8, 28, 24);
    imgCurve = new TCurveImage(*this, FCurve, this);
    imgCurve->move(40, 40);
    ProgressBar_Output = new QProgressBar(this);
    ProgressBar_Output->setObjectName("ProgressBar_Output");
    ProgressBar_Output->setOrientation(Qt::Vertical);
    ProgressBar_Output->setGeometry(16, 48, 16, 255);
    ProgressBar_Input = new QProgressBar(this);
    ProgressBar_Input->setObjectName("ProgressBar_Input");
    ProgressBar_Input->setGeometry(48, 318, 255, 16);
    for (QProgressBar* b : {ProgressBar_Input, ProgressBar_Output}) {
        b->setRange(0, 1000);
        b->setValue(0);
        b->setTextVisible(false);
    }
    Label1 = new QLabel(Tr("Input Pressure "), this);
    Label1->setObjectName("Label1");
    Label1->setGeometry(48, 338, 200, 20);
    OKBtn = new QPushButton(Tr("OK"), this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setGeometry(340, 330, 80, 28);
    btnReset = new QPushButton(Tr("Reset"), this);
    btnReset->setObjectName("btnReset");
    btnReset->setGeometry(340, 60, 80, 28);
    CheckBox_Disabled_Curve = new QCheckBox(Tr("Disable"), this);
    CheckBox_Disabled_Curve->setObjectName("CheckBox_Disabled_Curve");
    CheckBox_Disabled_Curve->setGeometry(340, 100, 90, 24);

    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnReset, &QPushButton::clicked, this, [this] {
        FCurve.Reset(true);
        ProgressBar_Input->setValue(0);
        ProgressBar_Output->setValue(0);
        Redraw();
    });
    connect(CheckBox_Disabled_Curve, &QCheckBox::toggled, this, [this](bool on) { FCurve.SetEnabled(!on); });
    connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
    connect(cbPreset, &QComboBox::activated, this, [this](int i) {
        if (i >= 0) LoadPreset(cbPreset->itemText(i));
    });
    FCurve.OnCurveChange = [this](TAdjustmentCurve&) { OnCurveChange(); };
    FCurve.OnMessage = [this](const std::string& m) { ShowInfoDialog(windowTitle(), Tr(m.c_str()), false); };
    const std::string user = GetUserDataFolder(), factory = FindDefaultDataFolder();
    SetFolders(QString::fromStdString(user) + "Curves/", factory.empty() ? QString() : QString::fromStdString(factory) + "Curves/");
    Redraw();
}

TfrmCurves::~TfrmCurves()
{
    if (FHooked && FStylus) FStylus->OnProcessPacket = FSaveTabletEvent;
    FCurve.OnCurveChange = nullptr;
    FCurve.OnMessage = nullptr;
}

void TfrmCurves::SetFolders(const QString& userFolder, const QString& factoryFolder)
{
    FUserFolder = userFolder;
    FFactoryFolder = factoryFolder;
    ReloadPresets();
}

void TfrmCurves::ReloadPresets()
{
    QStringList names;
    for (const QString& folder : {FUserFolder, FFactoryFolder}) {
        if (folder.isEmpty()) continue;
        for (const QString& f : QDir(folder).entryList({"*.acv"}, QDir::Files)) {
            const QString n = f.left(f.size() - 4);
            if (!names.contains(n)) names << n;
        }
    }
    names.sort(Qt::CaseInsensitive);
    cbPreset->clear();
    cbPreset->addItems(names);
    cbPreset->setCurrentIndex(-1);
}

bool TfrmCurves::AddPreset(const QString& name)
{
    const std::string n = name.trimmed().toStdString();
    if (n.empty()) return false;
    if (!IsValidCurvePresetName(n)) {
        ShowErrorDialog(windowTitle(), Tr("A curve name cannot hold folder names or slashes."), false);
        return false;
    }
    try {
        QDir().mkpath(FUserFolder);
        FCurve.SaveToFile(FUserFolder.toStdString() + n + ".acv");
    } catch (const std::exception& e) {
        ShowErrorDialog(windowTitle(), QString::fromStdString(e.what()), false);
        return false;
    }
    const QString q = QString::fromStdString(n);
    if (cbPreset->findText(q) < 0) ReloadPresets();
    cbPreset->setCurrentIndex(cbPreset->findText(q));
    return true;
}

bool TfrmCurves::LoadPreset(const QString& name)
{
    if (!IsValidCurvePresetName(name.toStdString())) return false;
    QString file = FUserFolder + name + ".acv";
    if (!QFile::exists(file) && !FFactoryFolder.isEmpty()) file = FFactoryFolder + name + ".acv";
    try {
        FCurve.LoadFromFile(file.toStdString());
    } catch (const std::exception& e) {
        ShowErrorDialog(windowTitle(), Tr(e.what()), false);
        Redraw();
        return false;
    }
    Redraw();
    return true;
}

void TfrmCurves::btnAddClick()
{
    QInputDialog box(this);
    box.setWindowTitle(Tr("Give the curve a name"));
    box.setLabelText(Tr("Please type a name "));
    box.setTextValue("User");
    if (TModalAnswerer::Exec(box, box.labelText()) != QDialog::Accepted) return;
    AddPreset(box.textValue());
}

TAdjustmentCurve::TCurvePoint TfrmCurves::CurvePointOfImage(QPoint p)
{
    return {std::clamp(p.x() - 8, 0, 255), std::clamp(263 - p.y(), 0, 255)};
}

void TfrmCurves::DrawCurve(TAdjustmentCurve& curve, QImage& img)
{
    img.fill(0xFFFFFF);
    QPainter p(&img);
    p.setPen(QColor(0x808080));
    p.drawRect(8, 8, 256, 256);
    QPen dotted(QColor(0xC0C0C0));
    dotted.setStyle(Qt::DotLine);
    p.setPen(dotted);
    for (int g : {72, 136, 200}) {
        p.drawLine(g, 8, g, 263);
        p.drawLine(8, g, 263, g);
    }
    p.setPen(QColor(0xC0C0C0));
    p.drawLine(8, 263, 263, 8);
    const QRgb c = curve.Enabled() ? 0x000000 : 0x808080;
    p.setPen(QColor(c));
    for (int i = 1; i <= curve.Count(); ++i) {
        const auto pt = curve.Point(i);
        const int x = 8 + pt.X, y = 263 - pt.Y;
        p.drawRect(x + 5 - 8, y - 3, 7, 7);  // a small square on the point
    }
    const auto first = curve.Point(1), last = curve.Point(curve.Count());
    QPoint prev(8, 263 - first.Y);
    if (first.X > 0) {
        DrawSmoothLine(img, p, prev, QPoint(8 + first.X, 263 - first.Y), c);
        prev = QPoint(8 + first.X, 263 - first.Y);
    } else {
        prev = QPoint(8, 263 - first.Y);
    }
    for (int i = 1; i < curve.Count(); ++i)
        for (int j = curve.Point(i).X; j <= curve.Point(i + 1).X; ++j) {
            const int v = std::clamp(int(std::trunc(curve.SplineValue(i, float(j)))), 0, 255);
            const QPoint next(8 + j, 263 - v);
            DrawSmoothLine(img, p, prev, next, c);
            prev = next;
        }
    if (last.X < 255) DrawSmoothLine(img, p, prev, QPoint(263, prev.y()), c);
}

void TfrmCurves::Redraw()
{
    DrawCurve(FCurve, imgCurve->Picture);
    imgCurve->update();
}

void TfrmCurves::OnCurveChange()
{
    Redraw();
    if (FCurve.PassThru() && OnPassThru) OnPassThru();
}

void TfrmCurves::OnProcessTabletPacket(const TTablet6DOF& t, int button, bool ignoreOrientation, bool eraserMode,
                                       bool mouseMode, std::uint64_t cursorID)
{
    // The pen's pressure before the curve, and after it.
    float in = t.RawPressure;
    if (FStylus && !FStylus->IsUsingSubPixelAccuracy())
        in = std::clamp(float(FStylus->CurrentPacket.Pressure) / float(std::max(1, FStylus->Range.Pressure)), 0.0f, 1.0f);
    ProgressBar_Input->setValue(int(std::lround(in * 1000)));
    ProgressBar_Output->setValue(int(std::lround(FCurve.RemapCurve(in) * 1000)));
    if (FSaveTabletEvent) FSaveTabletEvent(t, button, ignoreOrientation, eraserMode, mouseMode, cursorID);
}

void TfrmCurves::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    Redraw();
    if (FStylus && !FHooked) {
        FSaveTabletEvent = FStylus->OnProcessPacket;
        FStylus->OnProcessPacket = [this](const TTablet6DOF& t, int b, bool io, bool er, bool mm, std::uint64_t id) {
            OnProcessTabletPacket(t, b, io, er, mm, id);
        };
        FHooked = true;
    }
}

void TfrmCurves::hideEvent(QHideEvent* e)
{
    if (FStylus && FHooked) {
        FStylus->OnProcessPacket = FSaveTabletEvent;
        FHooked = false;
    }
    QDialog::hideEvent(e);
}

} // namespace quillora
