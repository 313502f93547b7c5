#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header

#include "foundation/ui/UIHelpers.h"
#include "foundation/ui/DialogProgress.h"
#include "mainwindow/FormRecorder.h"

#include "engine/artwork/Paper.h"
#include "engine/display/ArtworkRenderer.h"
#include "foundation/Bitmap32.h"
#include "engine/session/PaintingSession.h"
#include "brush/BrushHead.h"
#include "engine/sim/ModPaintSim.h"
#include "engine/sim/SimStepper.h"
#include "params/PresetManagers.h"
#include "engine/undo/UndoManager.h"
#include "foundation/Console.h"
#include "foundation/Files.h"
#include "foundation/IniFile.h"
#include "foundation/Language.h"
#include "foundation/LastUsed.h"
#include "foundation/QuilloraError.h"
#include "foundation/ui/MessageForm.h"
#include "files/Snapshotter.h"
#include "foundation/ui/ModalAnswerer.h"
#include "input/StrokeFile.h"
#include "mainwindow/FormMain.h"
#include "mainwindow/FormMainCommands.h"
#include "panels/colors/FrColors.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionSlider>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

namespace quillora {

namespace {

const char* const Section = "FormRecorder";
constexpr int MaxRecent = 10;

QString Q(const std::string& s) { return QString::fromStdString(s); }

QPointer<TFormRecorder>& TheForm()
{
    static QPointer<TFormRecorder> form;
    return form;
}

std::string FolderOf(const std::string& file)
{
    return std::filesystem::path(file).parent_path().string();
}

} // namespace

// ---------------------------------------------------------------- selection slider

TSelectionSlider::TSelectionSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {}

void TSelectionSlider::SetSection(int begin, int end)
{
    FBegin = begin;
    FEnd = end;
    update();
}

void TSelectionSlider::paintEvent(QPaintEvent* e)
{
    if (FBegin >= 0 && FEnd >= 0 && maximum() > minimum()) {
        QStyleOptionSlider opt;
        initStyleOption(&opt);
        const QRect groove = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
        const int handle = style()->pixelMetric(QStyle::PM_SliderLength, &opt, this);
        const int span = groove.width() - handle;
        const auto x = [&](int v) {
            return groove.left() + handle / 2 + QStyle::sliderPositionFromValue(minimum(), maximum(), v, span);
        };
        QPainter p(this);
        p.fillRect(QRect(QPoint(x(FBegin), groove.center().y() - 4), QPoint(x(FEnd), groove.center().y() + 4)),
                   QColor(255, 140, 0, 190));
    }
    QSlider::paintEvent(e);
}

// ---------------------------------------------------------------- making

TFormRecorder::TFormRecorder(TFormMain& main) : TSCFormBase(&main), FMain(main), FRecorder(main.Recorder()), FAVIRecorder(this)
{
    setObjectName(QStringLiteral("FormRecorder"));
    setWindowFlags(windowFlags() | Qt::Tool | Qt::WindowStaysOnTopHint);
    setModal(false);
    SetCaption(Tr("Stroke Recorder"));
    setAcceptDrops(true);
    FAVIRecorder.SetWidth(320);
    FAVIRecorder.SetHeight(200);
    FAVIRecorder.SetCompressor(TAVICompressor::acShowDialog);
    FAVIRecorder.SetSizeRestriction(TAVISizeRestriction::srForceBlock4x4);
    FAVIRecorder.SetImageRetrievalMode(TAVIImageRetrievalMode::irmSnapShot);
    BuildActions();
    BuildUI();
    GPStrokeIndex->setEnabled(false);
    TimerGUIUpdate.setInterval(250);
    QObject::connect(&TimerGUIUpdate, &QTimer::timeout, this, [this] {
        if (FRecorder.NeedProgress()) ShowFrameNumber(FRecorder.StrokeFrameIndex());
    });

    FRecorder.SetAVIRecorder(&FAVIRecorder);
    FRecorder.OnAfterReadStrokeFrame = [this](int i) { OnReadStrokeFrame(i); };
    FRecorder.OnBufferChange = [this](TStrokeRecorder&) { OnBufferChange(); };
    FRecorder.OnPlaybackEnd = [this](TStrokeRecorder&) { OnPlaybackEnd(); };
    FRecorder.OnCloseAVIFile = [this](TStrokeRecorder&) { OnVideoClosed(); };
    FRecorder.OnRewind = [this](TStrokeRecorder&) { OnRewind(); };
    FAVIRecorder.OnGetBitmap = [this](TGLAVIRecorder& sender, QImage& frame) {
        // The artwork as exported, at the video's size.
        TPaintingSession* s = FMain.Session();
        if (!s) return;
        FMain.Canvas()->makeCurrent();
        try {
            TArtworkRenderOptions options;
            options.Export = true;
            options.OutputWidth = sender.Width();
            options.OutputHeight = sender.Height();
            TBitmap32 picture = s->Renderer().RenderBitmap(options);
            // With the big reference where the canvas shows it.
            TSnapshotter& snap = FMain.Aids().Snapshotter();
            TPictureOnPaper reference;
            if (snap.BigReference && snap.BigReference(reference))
                LayPictureOnPart(reference, picture.Width(), picture.Height(), TSnapPartMode::smWhole, picture);
            frame = QImage(reinterpret_cast<const uchar*>(picture.Pixels().data()), picture.Width(), picture.Height(),
                           QImage::Format_ARGB32)
                        .copy();
        } catch (const std::exception&) {
            ShowErrorDialog(Tr("Error Notice"), QStringLiteral("Error in ScreenCaching.RenderToBitmap"), false);
            FRecorder.OutputTarget = TOutputTarget::otNone;
        }
    };
    ClearSelection();
    if (!TheForm()) TheForm() = this;
    // It goes before the main window's recorder and painting do.
    main.Life().OnFormDestroy.push_back([form = QPointer<TFormRecorder>(this)] { delete form.data(); });
}

TFormRecorder::~TFormRecorder()
{
    SaveSettings();
    FRecorder.OnAfterReadStrokeFrame = nullptr;
    FRecorder.OnBufferChange = nullptr;
    FRecorder.OnPlaybackEnd = nullptr;
    FRecorder.OnCloseAVIFile = nullptr;
    FRecorder.OnRewind = nullptr;
    FRecorder.DoOnWriteException = nullptr;
    if (FRecorder.AVIRecorder() == &FAVIRecorder) FRecorder.SetAVIRecorder(nullptr);
    FMain.Playback().OnBrush6DOF = nullptr;
}

QAction* TFormRecorder::AddAction(const char* name, const QString& caption, const QString& hint, std::function<void()> handler)
{
    auto* a = new QAction(caption.isEmpty() ? hint : caption, this);
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(hint.isEmpty() ? caption : hint);
    a->setStatusTip(hint);
    QObject::connect(a, &QAction::triggered, this, [handler = std::move(handler)] { handler(); });
    FActions[a->objectName()] = a;
    addAction(a);
    return a;
}

QAction* TFormRecorder::Action(const QString& name) const
{
    const auto it = FActions.find(name);
    return it == FActions.end() ? nullptr : it->second;
}

void TFormRecorder::BuildActions()
{
    // In the action list's order: everything from ActPlay on needs frames.
    AddAction("ActionLoad", Tr("Load"), {}, [this] { ActionLoadExecute(); });
    AddAction("ActRecord", Tr("Record"), Tr("Record"), [this] { ActRecordExecute(); });
    AddAction("ActStop", Tr("Stop"), Tr("Stop"), [this] { ActStopExecute(); });
    AddAction("ActPause", Tr("Pause"), Tr("Pause"), [this] { ActPauseExecute(); });
    AddAction("ActPlay", Tr("Play"), {}, [this] { ActPlayExecute(); });
    AddAction("ActOutputMovie", Tr("Artwork... (format as set in Export dialog)"), Tr("Capture Artwork to Movie File"),
              [this] { OutputMovie(true); });
    AddAction("ActOutputMovieWindow", Tr("Output Painting Window To Movie "), Tr("Capture Painting Window to Movie File"),
              [this] { OutputMovie(false); });
    AddAction("ActOutputBitmaps", Tr("Output Bitmap Sequence..."), Tr("Play and Output to Bitmap Sequence"),
              [this] { ActOutputBitmapsExecute(); });
    AddAction("ActOneStep", Tr("One Step"), Tr("Advance stepping"), [this] { ActOneStepExecute(); });
    AddAction("ActTrimFront", {}, Tr("Trim front"), [this] { ActTrimFrontExecute(); });
    AddAction("ActTrimEnd", {}, Tr("Trim end"), [this] { ActTrimEndExecute(); });
    AddAction("ActSave", Tr("Save"), Tr("Save stroke recording"), [this] { ActSaveExecute(); });
    AddAction("ActSaveSelection", Tr("Save Selection"), {}, [this] { ActSaveSelectionExecute(); });
    AddAction("ActGoPrevStrokeStart", Tr("Prev Stroke Start"), Tr("Jump to Previous Stroke Start"),
              [this] { SetCurrentFrameIndex(FRecorder.FindPrevStrokeStart(CurrentFrameIndex())); });
    AddAction("ActGoNextStrokeEnd", Tr("Next Stroke End"), Tr("Jump to Next Stroke End"),
              [this] { SetCurrentFrameIndex(FRecorder.FindNextStrokeEnd(CurrentFrameIndex())); });
    AddAction("ActCutCurrentStroke", {}, Tr("Cut current stroke"), [this] { ActCutCurrentStrokeExecute(); });
    AddAction("ActMarkBegin", {}, Tr("Mark selection start"), [this] { ActMarkBeginExecute(); });
    AddAction("ActMarkEnd", {}, Tr("Mark selection end"), [this] { ActMarkEndExecute(); });
    AddAction("ActCutSelection", {}, Tr("Cut selection"), [this] { ActCutSelectionExecute(); });
    AddAction("ActSelectPrevStroke", {}, Tr("Select previous stroke"), [this] { ActSelectStroke(false); });
    AddAction("ActSelectNextStroke", {}, Tr("Select next stroke"), [this] { ActSelectStroke(true); });
    // Buttons show a short sign; the caption and the hint stay in the menus and tool tips.
    const std::pair<const char*, const char*> signs[] = {
        {"ActRecord", "\u25CF"}, {"ActStop", "\u25A0"}, {"ActPause", "\u2759\u2759"}, {"ActPlay", "\u25B6"},
        {"ActionLoad", "\u23CF"}, {"ActSave", "Save"}, {"ActSelectPrevStroke", "\u00AB"},
        {"ActSelectNextStroke", "\u00BB"}, {"ActGoPrevStrokeStart", "|\u25C0"}, {"ActGoNextStrokeEnd", "\u25B6|"},
        {"ActMarkBegin", "["}, {"ActMarkEnd", "]"}, {"ActCutSelection", "\u2702"}, {"ActTrimFront", "\u21E4"},
        {"ActTrimEnd", "\u21E5"}, {"ActOneStep", "\u21A6"}};
    for (const auto& [name, sign] : signs) Action(QString::fromLatin1(name))->setIconText(QString::fromUtf8(sign));
    // Shortcuts act while the window has the focus only.
    for (auto& [name, a] : FActions) a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
}

void TFormRecorder::BuildUI()
{
    auto* root = new QVBoxLayout(ClientPanel());
    root->setContentsMargins(4, 4, 4, 4);
    root->setSpacing(2);

    // ---- first row: record, play, load, the frame slider and number
    auto* row1 = new QWidget(ClientPanel());
    auto* l1 = new QHBoxLayout(row1);
    l1->setContentsMargins(0, 0, 0, 0);
    auto* ToolBar1 = new QToolBar(row1);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    auto makeButton = [&](const char* name, QAction* a) {
        auto* b = new QToolButton(ToolBar1);
        b->setObjectName(QString::fromLatin1(name));
        b->setDefaultAction(a);
        b->setFixedSize(40, 36);
        ToolBar1->addWidget(b);
        return b;
    };
    TBRecord = makeButton("TBRecord", Action("ActRecord"));
    TBPlay = makeButton("TBPlay", Action("ActPlay"));
    TBLoad = makeButton("TBLoad", Action("ActionLoad"));
    TBPlay->setFixedSize(52, 36);
    TBLoad->setFixedSize(52, 36);

    PMPlayStrokes = new QMenu(this);
    PMPlayStrokes->setObjectName(QStringLiteral("PMPlayStrokes"));
    PMPlayStrokes->addAction(Action("ActPlay"));
    QMenu* capture = PMPlayStrokes->addMenu(Tr("Play && Capture"));
    capture->addAction(Action("ActOutputMovie"));
    QAction* windowItem = capture->addAction(Tr("Painting Window..."));
    QObject::connect(windowItem, &QAction::triggered, Action("ActOutputMovieWindow"), &QAction::trigger);
    QObject::connect(Action("ActOutputMovieWindow"), &QAction::changed, windowItem,
                     [windowItem, a = Action("ActOutputMovieWindow")] { windowItem->setEnabled(a->isEnabled()); });
    capture->addSeparator();
    FAlwaysAskCompressorItem = capture->addAction(Tr("Always show compression options"));
    FAlwaysAskCompressorItem->setObjectName(QStringLiteral("Alwaysaskforcompressor1"));
    FAlwaysAskCompressorItem->setCheckable(true);
    FAlwaysAskCompressorItem->setChecked(true);
    // Frames are stored uncompressed: there is no codec to choose, the stored check is kept.
    FAlwaysAskCompressorItem->setVisible(false);
    QObject::connect(FAlwaysAskCompressorItem, &QAction::toggled, this, [this](bool on) {
        FAVIRecorder.SetCompressor(on ? TAVICompressor::acShowDialog : TAVICompressor::acFile);
    });
    QAction* bitmapsItem = PMPlayStrokes->addAction(Action("ActOutputBitmaps")->text());
    QObject::connect(bitmapsItem, &QAction::triggered, Action("ActOutputBitmaps"), &QAction::trigger);
    bitmapsItem->setVisible(false);
    TBPlay->setMenu(PMPlayStrokes);
    TBPlay->setPopupMode(QToolButton::MenuButtonPopup);

    PMOpen = new QMenu(this);
    PMOpen->setObjectName(QStringLiteral("PMOpen"));
    Reopen1 = PMOpen->addMenu(Tr("Recent"));
    Reopen1->setObjectName(QStringLiteral("Reopen1"));
    TBLoad->setMenu(PMOpen);
    TBLoad->setPopupMode(QToolButton::MenuButtonPopup);
    l1->addWidget(ToolBar1);

    GPStrokeIndex = new TSelectionSlider(row1);
    GPStrokeIndex->setObjectName(QStringLiteral("GPStrokeIndex"));
    GPStrokeIndex->setRange(0, 500);
    GPStrokeIndex->setSingleStep(1);
    GPStrokeIndex->setToolTip(Tr("Frame Position [Left and right arrow keys to move current frame]"));
    GPStrokeIndex->setMinimumWidth(160);
    QObject::connect(GPStrokeIndex, &QSlider::valueChanged, this, [this](int v) {
        if (FSettingSlider) return;
        FRecorder.GotoFrame(v, false);
        ShowFrameNumber(FRecorder.StrokeFrameIndex());
    });
    l1->addWidget(GPStrokeIndex, 1);
    Edit_CurrentFrame = new QLineEdit(QStringLiteral("0"), row1);
    Edit_CurrentFrame->setObjectName(QStringLiteral("Edit_CurrentFrame"));
    Edit_CurrentFrame->setFixedWidth(56);
    Edit_CurrentFrame->installEventFilter(this);
    l1->addWidget(Edit_CurrentFrame);
    LabelMax = new QLabel(QStringLiteral("/ 0"), row1);
    LabelMax->setObjectName(QStringLiteral("LabelMax"));
    LabelMax->setToolTip(Tr("Total Frames"));
    l1->addWidget(LabelMax);
    root->addWidget(row1);

    // ---- second row (advanced): save, selection and cutting, stepping
    FRow2 = new QWidget(ClientPanel());
    auto* l2 = new QHBoxLayout(FRow2);
    l2->setContentsMargins(0, 0, 0, 0);
    auto* ToolBar2 = new QToolBar(FRow2);
    ToolBar2->setObjectName(QStringLiteral("ToolBar2"));
    auto* saveButton = new QToolButton(ToolBar2);
    saveButton->setObjectName(QStringLiteral("TBSave"));
    saveButton->setDefaultAction(Action("ActSave"));
    PMSave = new QMenu(this);
    PMSave->setObjectName(QStringLiteral("PMSave"));
    QAction* saveAll = PMSave->addAction(Tr("Save to File..."));
    QObject::connect(saveAll, &QAction::triggered, Action("ActSave"), &QAction::trigger);
    QAction* saveSel = PMSave->addAction(Tr("Save Selection to File..."));
    QObject::connect(saveSel, &QAction::triggered, Action("ActSaveSelection"), &QAction::trigger);
    saveButton->setMenu(PMSave);
    saveButton->setPopupMode(QToolButton::MenuButtonPopup);
    ToolBar2->addWidget(saveButton);
    for (const char* name : {"ActSelectPrevStroke", "ActSelectNextStroke", "ActGoPrevStrokeStart", "ActGoNextStrokeEnd",
                             "ActMarkBegin", "ActMarkEnd", "ActCutSelection", "ActTrimFront", "ActTrimEnd"})
        ToolBar2->addAction(Action(QString::fromLatin1(name)));
    ToolButton_Stepping = new QToolButton(ToolBar2);
    ToolButton_Stepping->setObjectName(QStringLiteral("ToolButton_Stepping"));
    ToolButton_Stepping->setCheckable(true);
    ToolButton_Stepping->setText(Tr("Step"));
    ToolButton_Stepping->setToolTip(Tr("Enable Stepping Mode when playing back strokes"));
    QObject::connect(ToolButton_Stepping, &QToolButton::toggled, this, [this](bool on) {
        FRecorder.Stepping = on;
        UpdateControls();
    });
    ToolBar2->addWidget(ToolButton_Stepping);
    auto* advance = new QToolButton(ToolBar2);
    advance->setObjectName(QStringLiteral("ToolButton_Stepping_Advance"));
    advance->setDefaultAction(Action("ActOneStep"));
    advance->setVisible(false);
    ToolBar2->addWidget(advance);
    l2->addWidget(ToolBar2);
    l2->addStretch(1);
    EditMarkBegin = new QLineEdit(QStringLiteral("-"), FRow2);
    EditMarkBegin->setObjectName(QStringLiteral("EditMarkBegin"));
    EditMarkBegin->setToolTip(Tr("Selection start"));
    EditMarkEnd = new QLineEdit(QStringLiteral("-"), FRow2);
    EditMarkEnd->setObjectName(QStringLiteral("EditMarkEnd"));
    EditMarkEnd->setToolTip(Tr("Selection end"));
    for (QLineEdit* e : {EditMarkBegin, EditMarkEnd}) {
        e->setFixedWidth(48);
        e->installEventFilter(this);
        l2->addWidget(e);
    }
    Button_Clear_Selection = new QPushButton(QStringLiteral("x"), FRow2);
    Button_Clear_Selection->setObjectName(QStringLiteral("Button_Clear_Selection"));
    Button_Clear_Selection->setToolTip(Tr("Clear selection"));
    Button_Clear_Selection->setFixedWidth(24);
    QObject::connect(Button_Clear_Selection, &QPushButton::clicked, this, [this] { ClearSelection(); });
    l2->addWidget(Button_Clear_Selection);
    root->addWidget(FRow2);

    // ---- extra buttons
    FPanel6 = new QWidget(ClientPanel());
    FPanel6->setObjectName(QStringLiteral("scGPPanel6"));
    auto* l6 = new QHBoxLayout(FPanel6);
    l6->setContentsMargins(0, 0, 0, 0);
    for (const char* name : {"ActRecord", "ActionLoad", "ActSave", "ActPlay", "ActSelectPrevStroke", "ActSelectNextStroke"}) {
        auto* b = new QToolButton(FPanel6);
        b->setDefaultAction(Action(QString::fromLatin1(name)));
        l6->addWidget(b);
    }
    auto* copy = new QPushButton(Tr("Copy"), FPanel6);
    copy->setObjectName(QStringLiteral("ButtonCopy"));
    QObject::connect(copy, &QPushButton::clicked, this, [this] { CopySelectionToClipboard(); });
    l6->addWidget(copy);
    l6->addStretch(1);
    root->addWidget(FPanel6);

    // ---- the caption bar's options
    PM_FormOptions = new QMenu(this);
    PM_FormOptions->setObjectName(QStringLiteral("PM_FormOptions"));
    FSkipUndoItem = PM_FormOptions->addAction(Tr("Skip Undo for playback"));
    FSkipUndoItem->setObjectName(QStringLiteral("Skipundoforstrokeplayback1"));
    FSkipUndoItem->setCheckable(true);
    QMenu* display = PM_FormOptions->addMenu(Tr("Display"));
    FBrush6DOFItem = display->addAction(Tr("Brush 6DOF"));
    FBrush6DOFItem->setObjectName(QStringLiteral("DisplayBrush6DOF1"));
    FBrush6DOFItem->setCheckable(true);
    QObject::connect(FBrush6DOFItem, &QAction::toggled, this, [this](bool on) { SetDisplayBrush6DOF(on); });
    FEditCurrentFileItem = PM_FormOptions->addAction(Tr("Edit current .QST file..."));
    FEditCurrentFileItem->setObjectName(QStringLiteral("EditcurrentQSTfile1"));
    FEditCurrentFileItem->setEnabled(false);
    QObject::connect(FEditCurrentFileItem, &QAction::triggered, this, [this] {
        const std::string file = LastUsed().LastStrokeFile;
        if (!file.empty()) QDesktopServices::openUrl(QUrl::fromLocalFile(Q(file)));
    });
    auto* options = new QToolButton(Chrome().CaptionBar());
    options->setObjectName(QStringLiteral("CaptionOptions"));
    options->setText(QStringLiteral("\u25BE"));
    options->setMenu(PM_FormOptions);
    options->setPopupMode(QToolButton::InstantPopup);
    Chrome().CaptionBar()->AddButton(options);
    Chrome().CaptionBar()->OnHover = [this] {
        // Over the caption while the program is in front: the window takes the keys.
        if (QApplication::activeWindow()) activateWindow();
    };
}

void TFormRecorder::Init(TMemIniFile* storage)
{
    FStorage = storage;
    if (FStorage) {
        const TMemIniFile& ini = *FStorage;
        const int w = ini.ReadInteger(Section, "Width", 0), h = ini.ReadInteger(Section, "Height", 0);
        if (w > 0 && h > 0) setGeometry(ini.ReadInteger(Section, "Left", x()), ini.ReadInteger(Section, "Top", y()), w, h);
        FBrush6DOFItem->setChecked(ini.ReadBool(Section, "DisplayBrush6DOF1.Checked", false));
        FSkipUndoItem->setChecked(ini.ReadBool(Section, "Skipundoforstrokeplayback1.Checked", false));
        FAlwaysAskCompressorItem->setChecked(ini.ReadBool(Section, "Alwaysaskforcompressor1.Checked", true));
        FLastOutputPath = ini.ReadString(Section, "LastOutputPath", "");
        FRecent.clear();
        for (int i = 0; i < MaxRecent; ++i) {
            const std::string f = ini.ReadString(Section, "Recent" + std::to_string(i), "");
            if (!f.empty()) FRecent << Q(f);
        }
        RebuildRecentMenu();
    }
    // The stored states take effect.
    SetDisplayBrush6DOF(FBrush6DOFItem->isChecked());
    FAVIRecorder.SetCompressor(FAlwaysAskCompressorItem->isChecked() ? TAVICompressor::acShowDialog : TAVICompressor::acFile);
    FRecorder.DoOnWriteException = [this](TStrokeRecorder&) { OnWriteException(); };
    FPlayOutputTarget = TOutputTarget::otNone;
    if (FRecorder.GetFrameCount() > 0) OnBufferChange();
    UpdateControls();
}

void TFormRecorder::SaveSettings() const
{
    if (!FStorage) return;
    TMemIniFile& ini = *FStorage;
    ini.WriteInteger(Section, "Left", x());
    ini.WriteInteger(Section, "Top", y());
    ini.WriteInteger(Section, "Width", width());
    ini.WriteInteger(Section, "Height", height());
    ini.WriteBool(Section, "DisplayBrush6DOF1.Checked", FBrush6DOFItem->isChecked());
    ini.WriteBool(Section, "Skipundoforstrokeplayback1.Checked", FSkipUndoItem->isChecked());
    ini.WriteBool(Section, "Alwaysaskforcompressor1.Checked", FAlwaysAskCompressorItem->isChecked());
    ini.WriteString(Section, "LastOutputPath", FLastOutputPath);
    for (int i = 0; i < MaxRecent; ++i)
        ini.WriteString(Section, "Recent" + std::to_string(i), i < FRecent.size() ? FRecent[i].toStdString() : std::string());
}

void TFormRecorder::SetMode(bool advanced)
{
    FAdvanced = advanced;
    FRow2->setVisible(advanced);
    FPanel6->setVisible(advanced);
    adjustSize();
}

// ---------------------------------------------------------------- state shown

void TFormRecorder::UpdateControls()
{
    const bool frames = FRecorder.GetFrameCount() > 0;
    const bool recording = FRecorder.IsRecording();
    const bool playing = FRecorder.IsPlaying();
    const bool busy = recording || playing;
    bool fromPlay = false;
    for (QAction* a : actions()) {
        if (a->objectName() == QLatin1String("ActPlay")) fromPlay = true;
        if (fromPlay && FActions.count(a->objectName())) a->setEnabled(frames && !recording);
    }
    Action("ActPlay")->setEnabled(frames && !busy && !FSaveCancelled);
    Action("ActOutputMovie")->setEnabled(frames && !busy);
    Action("ActOutputMovieWindow")->setEnabled(frames && !busy);
    Action("ActOneStep")->setEnabled(frames && FRecorder.Stepping);
    Action("ActSaveSelection")->setEnabled(frames && !recording && GotSelection());
    Action("ActionLoad")->setEnabled(!busy);
    Action("ActRecord")->setEnabled(!playing);
    Edit_CurrentFrame->setEnabled(frames && !busy);
    for (QWidget* w : {static_cast<QWidget*>(EditMarkBegin), static_cast<QWidget*>(EditMarkEnd),
                       static_cast<QWidget*>(Button_Clear_Selection)})
        w->setEnabled(frames && !recording);
    TBRecord->setDefaultAction(FRecorder.State == TStrokeRecorderState::srNotLoaded ||
                                       FRecorder.State == TStrokeRecorderState::srLoadedIdle
                                   ? Action("ActRecord")
                                   : Action("ActStop"));
    TBPlay->setDefaultAction(playing ? Action("ActPause") : Action("ActPlay"));
}

void TFormRecorder::SetSuffix(const QString& suffix)
{
    FCaptionSuffix = suffix;
    QString caption = Tr("Stroke Recorder");
    if (!FRecorder.StrokeFileName.empty() || !suffix.isEmpty()) caption += QStringLiteral(" - ") + Q(FRecorder.StrokeFileName);
    if (!suffix.isEmpty()) caption += QLatin1Char(' ') + suffix;
    SetCaption(caption);
    Chrome().CaptionBar()->setToolTip(caption);
}

void TFormRecorder::UpdateCaption()
{
    switch (FRecorder.State) {
    case TStrokeRecorderState::srRecording: SetSuffix(Tr("Recording")); break;
    case TStrokeRecorderState::srPlaying: {
        QString s = Tr("- Playing");
        if (FRecorder.OutputTarget == TOutputTarget::otAVIFile)
            s += QString::asprintf(" - capturing to %s (codec: %s )", FAVIRecorder.Filename().c_str(), FAVIRecorder.CompressorFourCC().c_str());
        SetSuffix(s);
        break;
    }
    case TStrokeRecorderState::srPaused: SetSuffix(Tr("- Paused")); break;
    default: SetSuffix({}); break;
    }
}

void TFormRecorder::UpdateBrush6DOF(const TBrushPost& p)
{
    if (!FDisplayBrush6DOF || !isVisible()) return;
    SetSuffix(QString::asprintf("- Pos (%5.2f, %5.2f, %5.2f) Pch Rol (%3.0f, %3.0f) Pr: %.1f", p.Pos[0], p.Pos[1], p.Pos[2],
                                p.Pitch, p.Roll, p.Pressure));
}

void TFormRecorder::SetDisplayBrush6DOF(bool v)
{
    FDisplayBrush6DOF = v;
    if (FBrush6DOFItem->isChecked() != v) FBrush6DOFItem->setChecked(v);
    if (v) FMain.Playback().OnBrush6DOF = [this](const TBrushPost& p) { UpdateBrush6DOF(p); };
    else {
        FMain.Playback().OnBrush6DOF = nullptr;
        SetSuffix({});
    }
}

bool TFormRecorder::SkipUndo() const { return FSkipUndoItem->isChecked(); }
void TFormRecorder::SetSkipUndo(bool v) { FSkipUndoItem->setChecked(v); }

void TFormRecorder::ShowFrameNumber(int index) { Edit_CurrentFrame->setText(QString::number(index)); }

void TFormRecorder::SetSliderQuietly(int index)
{
    FSettingSlider = true;
    GPStrokeIndex->setValue(index);
    FSettingSlider = false;
}

// ---------------------------------------------------------------- selection

void TFormRecorder::SetSelectBeginIndex(int i)
{
    FRecorder.SetSelectBeginIndex(i);
    FSelectBeginIndex = FRecorder.SelectBeginIndex();
    EditMarkBegin->setText(FSelectBeginIndex < 0 ? QStringLiteral("-") : QString::number(FSelectBeginIndex));
    GPStrokeIndex->SetSection(FSelectBeginIndex, FSelectEndIndex);
    UpdateControls();
}

void TFormRecorder::SetSelectEndIndex(int i)
{
    FRecorder.SetSelectEndIndex(i);
    FSelectEndIndex = FRecorder.SelectEndIndex();
    EditMarkEnd->setText(FSelectEndIndex < 0 ? QStringLiteral("-") : QString::number(FSelectEndIndex));
    GPStrokeIndex->SetSection(FSelectBeginIndex, FSelectEndIndex);
    UpdateControls();
}

void TFormRecorder::ClearSelection()
{
    SetSelectBeginIndex(-1);
    SetSelectEndIndex(-1);
    FRecorder.SelectAll();
}

void TFormRecorder::ActMarkBeginExecute()
{
    SetSelectBeginIndex(CurrentFrameIndex());
    if (GotSelection() && FSelectBeginIndex >= FSelectEndIndex) ClearSelection();
}

void TFormRecorder::ActMarkEndExecute()
{
    SetSelectEndIndex(CurrentFrameIndex());
    if (GotSelection() && FSelectBeginIndex >= FSelectEndIndex) ClearSelection();
}

void TFormRecorder::ActSelectStroke(bool next)
{
    const int start = next ? FRecorder.FindNextStrokeStart(CurrentFrameIndex()) : FRecorder.FindPrevStrokeStart(CurrentFrameIndex());
    SetCurrentFrameIndex(start);
    SetSelectBeginIndex(start);
    const int after = FRecorder.FindNextStrokeStart(start);
    SetCurrentFrameIndex(after);
    SetSelectEndIndex(after > start ? after - 1 : FRecorder.GetFrameCount() - 1);
    SetCurrentFrameIndex(FRecorder.FindPrevStrokeStart(after));
}

void TFormRecorder::ActCutSelectionExecute()
{
    if (FSelectBeginIndex >= 0 && FSelectBeginIndex < FSelectEndIndex) FRecorder.TrimRange(FSelectBeginIndex, FSelectEndIndex);
    ClearSelection();
}

void TFormRecorder::ActCutCurrentStrokeExecute()
{
    const int i = CurrentFrameIndex();
    FRecorder.TrimRange(FRecorder.FindPrevStrokeStart(i), FRecorder.FindNextStrokeEnd(i));
    ClearSelection();
}

void TFormRecorder::ActTrimFrontExecute()
{
    FRecorder.TrimFrontAt(FRecorder.StrokeFrameIndex());
    ClearSelection();
    FRecorder.GotoFrame(0, true);
}

void TFormRecorder::ActTrimEndExecute()
{
    FRecorder.TrimEndAt(FRecorder.StrokeFrameIndex());
    ClearSelection();
}

void TFormRecorder::CopySelectionToClipboard()
{
    const std::string text = FRecorder.SelectionAsText();
    if (!text.empty()) QApplication::clipboard()->setText(Q(text));
}

// ---------------------------------------------------------------- edits

bool TFormRecorder::eventFilter(QObject* watched, QEvent* e)
{
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (!edit) return TSCFormBase::eventFilter(watched, e);
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        if (edit == Edit_CurrentFrame) {
            if (enter) {
                EditCurrentFrameCommit(true);
                return true;
            }
            const QString t = k->text();
            const bool digit = t.size() == 1 && t[0].isDigit();
            const bool editing = k->key() == Qt::Key_Backspace || k->key() == Qt::Key_Left || k->key() == Qt::Key_Right ||
                                 k->key() == Qt::Key_Tab || t.isEmpty();
            if (!digit && !editing) {
                QToolTip::showText(edit->mapToGlobal(QPoint(0, edit->height())), Tr("Invalid number"), edit);
                return true;  // discarded
            }
        } else if (enter) {
            edit->clearFocus();  // leaving commits
            return true;
        }
    } else if (e->type() == QEvent::FocusIn && edit != Edit_CurrentFrame && edit->text() == QLatin1String("-")) {
        edit->clear();
    } else if (e->type() == QEvent::FocusOut) {
        if (edit == Edit_CurrentFrame) EditCurrentFrameCommit(false);
        else {
            bool ok = false;
            const int v = edit->text().toInt(&ok);
            const bool begin = edit == EditMarkBegin;
            if (ok) begin ? SetSelectBeginIndex(v) : SetSelectEndIndex(v);
            else begin ? SetSelectBeginIndex(FSelectBeginIndex) : SetSelectEndIndex(FSelectEndIndex);
        }
    }
    return TSCFormBase::eventFilter(watched, e);
}

void TFormRecorder::EditCurrentFrameCommit(bool gotoWithPhysics)
{
    bool ok = false;
    const int v = Edit_CurrentFrame->text().toInt(&ok);
    if (!ok) {
        ShowFrameNumber(CurrentFrameIndex());
        return;
    }
    SetCurrentFrameIndex(v);
    if (gotoWithPhysics) FRecorder.GotoFrame(CurrentFrameIndex(), true);
}

void TFormRecorder::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Space) {
        TBPlay->click();
        return;
    }
    TSCFormBase::keyPressEvent(e);
}

// ---------------------------------------------------------------- recording

void TFormRecorder::RecordStartState()
{
    // Playback starts from the painting as it is now.
    TPaintingSession* s = FMain.Session();
    if (!s) return;
    FRecorder.RecordCommand('T', {float(s->Presets().Brush.CurrentProfile())});
    FRecorder.RecordCommand('w', {s->Head().BrushLoading->MasterWetness().Value});
    FRecorder.RecordCommand('C', {float(s->Presets().Colors.CurrentProfile())});
    FRecorder.RecordCommand('B', {float(s->Head().Size())});
    FRecorder.RecordCommand('e', {float(int(s->Head().Eraser.Control))});
    FRecorder.RecordCommand('k', {float(s->Sim().Stepper().WetAreaLock)});
    if (TFrColors* colours = FMain.Tools().ColorPanel()) {
        colours->RecordColorLoading();
        colours->RecordAdjustments();
    }
}

void TFormRecorder::ActRecordExecute()
{
    // Frames not saved yet are not dropped without asking.
    if (!PromptSave()) return;
    if (auto* c = Console()) c->Display("Recording strokes: " + QDateTime::currentDateTime().toString(Qt::ISODate).toStdString(), 0);
    FRecorder.StartRecording();
    FSaveCancelled = false;
    RecordStartState();
    SetSuffix(Tr("Recording"));
    TimerGUIUpdate.start();
    LabelMax->setText(QStringLiteral("/ -"));
    UpdateControls();
}

void TFormRecorder::ActStopExecute()
{
    SetSuffix({});
    if (FRecorder.IsRecording()) {
        TimerGUIUpdate.stop();
        FRecorder.StopRecording();
        const std::string saved = SaveThroughDialog(false);
        if (saved.empty()) {
            // The frames stay in memory; Play waits until they are saved or others are loaded.
            FSaveCancelled = true;
            Edit_CurrentFrame->setText(QStringLiteral("0"));
            LabelMax->setText(QStringLiteral("/ 0"));
            SetSuffix(Tr("- Saving cancelled"));
        } else {
            std::error_code ec;
            if (std::filesystem::exists(saved, ec)) LoadStrokeFile(saved);
            FEditCurrentFileItem->setEnabled(true);
        }
    } else if (FRecorder.IsInControl()) {
        FRecorder.StopPlaying(true);
    }
    FPlayOutputTarget = TOutputTarget::otNone;
    UpdateControls();
}

void TFormRecorder::DoRecordHotkey()
{
    switch (FRecorder.State) {
    case TStrokeRecorderState::srNotLoaded:
    case TStrokeRecorderState::srLoadedIdle:
        show();
        Action("ActRecord")->trigger();
        break;
    case TStrokeRecorderState::srRecording: {
        show();
        SetSuffix({});
        TimerGUIUpdate.stop();
        FRecorder.StopRecording();
        const std::string saved = SaveThroughDialog(false);
        if (saved.empty()) Edit_CurrentFrame->setText(QStringLiteral("0"));
        else FEditCurrentFileItem->setEnabled(true);
        UpdateControls();
        break;
    }
    default: break;
    }
}

void TFormRecorder::AbandonPreviousRecording()
{
    TimerGUIUpdate.stop();
    FRecorder.StopRecording();
    FRecorder.NeedPromptSave = false;
    UpdateControls();
}

void TFormRecorder::OnWriteException() { ActStopExecute(); }

// ---------------------------------------------------------------- playing

void TFormRecorder::StartPlaying()
{
    if (SkipUndo() && FMain.Session()) FMain.Session()->Undo().SetDisabledForStrokePlayBack(true);
    FRecorder.OutputTarget = FPlayOutputTarget;
    if (FRecorder.State == TStrokeRecorderState::srPaused) FRecorder.State = TStrokeRecorderState::srPlaying;
    else if (GotSelection()) FRecorder.PlayLoadedStrokes(FSelectBeginIndex, FSelectEndIndex);
    else FRecorder.PlayLoadedStrokes();
    FMain.ResetIdle();
    UpdateCaption();
    UpdateControls();
    TimerGUIUpdate.start();
}

void TFormRecorder::ActPlayExecute() { StartPlaying(); }

void TFormRecorder::PlayNow() { Action("ActPlay")->trigger(); }

void TFormRecorder::ActPauseExecute()
{
    FRecorder.PausePlaying();
    UpdateCaption();
    FPlayOutputTarget = FRecorder.OutputTarget;  // Play resumes the same output
    TimerGUIUpdate.stop();
    UpdateControls();
    Action("ActPlay")->setEnabled(true);
    Edit_CurrentFrame->setEnabled(true);
}

void TFormRecorder::ActOneStepExecute() { FRecorder.PlayOneStep(); }

void TFormRecorder::OnReadStrokeFrame(int strokeFrameIndex)
{
    // The slider follows without moving the recorder again: the frame is already applied.
    SetSliderQuietly(strokeFrameIndex);
    ShowFrameNumber(strokeFrameIndex);
    if (FRecorder.OutputTarget == TOutputTarget::otAVIFile && FAVIRecorder.Recording()) {
        if (auto* c = Console()) c->DebugMsg("Adding AVI frame " + std::to_string(FAVIRecorder.FrameIndex()), 3);
        try {
            FAVIRecorder.AddAVIFrame();
        } catch (const std::exception& e) {
            FRecorder.OutputTarget = TOutputTarget::otNone;
            if (FAVIRecorder.Recording()) FAVIRecorder.CloseAVIFile(false);
            ShowErrorDialog(Tr("Error Notice"), QString::asprintf("Error adding AVI frame: %s \r\nAborting AVI output.", e.what()), false);
        }
    } else if (FRecorder.OutputTarget == TOutputTarget::otBMPFile && !FStillFilename.empty()) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "_%05d.jpg", FStillIndex);
        const std::string file = FStillFilename + suffix;
        QImage frame = FMain.Canvas()->CreateSnapShotBitmap();
        try {
            TFileAside aside(file);
            if (frame.isNull() || !frame.save(Q(aside.TempName()), "JPG", 92)) throw EQuilloraError("Cannot write " + file);
            aside.Commit();
            ++FStillIndex;
        } catch (const std::exception& e) {
            FRecorder.OutputTarget = TOutputTarget::otNone;
            ShowErrorDialog(Tr("Error Notice"), Q(std::string(e.what()) + "\r\n" + std::to_string(FStillIndex) + " pictures written."), false);
        }
    }
}

void TFormRecorder::OnPlaybackEnd()
{
    if (FRecorder.OnBrushUp) FRecorder.OnBrushUp(FRecorder);  // a stroke still running ends
    FPlayOutputTarget = TOutputTarget::otNone;
    FStillFilename.clear();
    TimerGUIUpdate.stop();
    if (SkipUndo() && FMain.Session()) FMain.Session()->Undo().SetDisabledForStrokePlayBack(false);
    FRecorder.ReWind();
    FMain.Playback().OnRecorderStop();
    UpdateControls();
    SetSuffix(Tr("- Stopped"));
}

void TFormRecorder::OnRewind()
{
    FSelectBeginIndex = FRecorder.SelectBeginIndex();
    EditMarkBegin->setText(FSelectBeginIndex < 0 ? QStringLiteral("-") : QString::number(FSelectBeginIndex));
    SetSliderQuietly(std::max(0, FSelectBeginIndex));
}

void TFormRecorder::OnBufferChange()
{
    const int count = FRecorder.GetFrameCount();
    FSettingSlider = true;
    GPStrokeIndex->setMaximum(std::max(0, count - 1));
    FSettingSlider = false;
    LabelMax->setText(QString::asprintf(" / %d", std::max(0, count - 1)));
    // The position shown lies within the new frames: after a recording the counter held the
    // number of frames recorded, one past the last frame's index.
    const int at = std::clamp(FRecorder.StrokeFrameIndex(), 0, std::max(0, count - 1));
    SetSliderQuietly(at);
    ShowFrameNumber(at);
    GPStrokeIndex->setEnabled(true);
    Edit_CurrentFrame->setEnabled(true);
    SetSuffix({});
    UpdateControls();
}

void TFormRecorder::PerformWholeStrokeFile(bool startAnew, bool skipUndo)
{
    const bool saved = SkipUndo();
    SetSkipUndo(skipUndo);
    StartPlaying();
    if (skipUndo && FMain.Session()) FMain.Session()->Undo().SetDisabledForStrokePlayBack(true);
    if (startAnew) FMain.Commands().UserClearPaper(false, false, {TPaperClearFlag::pcWetPaint, TPaperClearFlag::pcSettledPaint});
    bool aborted = false;
    // Until playback ends or is paused (Play is offered again then).
    while (FRecorder.IsPlaying()) {
        FMain.AdvanceSimAndVisual();
        QApplication::processEvents();
        aborted = OnGetAborting && OnGetAborting();
        if (aborted) break;
    }
    if (aborted && FRecorder.IsInControl()) FRecorder.StopPlaying(false);
    SetSkipUndo(saved);
}

// ---------------------------------------------------------------- capture

void TFormRecorder::OutputMovie(bool artwork)
{
    TPaintingSession* s = FMain.Session();
    if (!s) return;
    if (SkipUndo()) s->Undo().SetDisabledForStrokePlayBack(true);
    FRecorder.OutputTarget = TOutputTarget::otAVIFile;
    FAVIRecorder.SetGLSceneViewer(artwork ? nullptr : FMain.Canvas());
    if (!FAVIRecorder.Recording()) {
        // A paused capture resumes into its file; otherwise a new one is asked for.
        int w, h;
        if (artwork) {
            const TDim2D dim = s->Sim().GridDim(TSimGrid::sgPaint);
            w = dim.Width;
            h = dim.Height;
        } else {
            const double dpr = FMain.Canvas()->devicePixelRatioF();
            w = int(FMain.Canvas()->width() * dpr);
            h = int(FMain.Canvas()->height() * dpr);
        }
        if (auto* c = Console()) c->DebugMsg((artwork ? "Artwork size " : "Screen size ") + std::to_string(w) + " x " + std::to_string(h), 3);
        if (!FRecorder.CreateAVI(w, h, FLastOutputPath)) {
            FRecorder.OutputTarget = TOutputTarget::otNone;
            if (SkipUndo()) s->Undo().SetDisabledForStrokePlayBack(false);
            return;
        }
    }
    FLastOutputPath = FolderOf(FAVIRecorder.Filename());
    FPlayOutputTarget = TOutputTarget::otAVIFile;
    StartPlaying();
}

void TFormRecorder::OnVideoClosed()
{
    if (auto* c = Console()) c->DebugMsg("AVI file " + FAVIRecorder.Filename() + " closed", 3);
}

void TFormRecorder::ActOutputBitmapsExecute()
{
    if (FRecorder.State != TStrokeRecorderState::srPaused || FStillFilename.empty()) {
        QFileDialog dialog(this, Tr("Output Bitmap Sequence..."), Q(FLastOutputPath), QStringLiteral("JPEG (*.jpg)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        if (TModalAnswerer::Exec(dialog, QStringLiteral("Bitmap sequence")) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
            FRecorder.OutputTarget = TOutputTarget::otNone;
            return;
        }
        std::filesystem::path p(dialog.selectedFiles().first().toStdString());
        if (p.extension() == ".jpg" || p.extension() == ".JPG") p.replace_extension();
        FStillFilename = p.string();
        FStillIndex = 0;
        FLastOutputPath = FolderOf(FStillFilename);
    }
    FPlayOutputTarget = TOutputTarget::otBMPFile;
    StartPlaying();
}

// ---------------------------------------------------------------- files

std::string TFormRecorder::SaveThroughDialog(bool selection)
{
    TPaintingSession* s = FMain.Session();
    const QString stroke = Tr("Quillora Stroke (*.qst)"), painting = Tr("Painting file (*.qpt)");
    std::string start = LastUsed().LastStrokeFile;
    const std::string folder = start.empty() ? std::string() : FolderOf(start);
    if (start.empty() || !selection) {
        const TProfileSet* brushes = s ? &s->Presets().Brush : nullptr;
        const std::string preset = brushes && brushes->CurrentProfile() >= 0 ? brushes->ProfileName(brushes->CurrentProfile()) : "";
        start = (std::filesystem::path(folder) / TStrokeRecorder::DefaultStrokeFileName(folder, preset)).string() + ".qst";
    }
    QFileDialog dialog(this, Tr("Save stroke recording"), Q(start), stroke + QStringLiteral(";;") + painting);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.selectFile(Q(start));
    const int typeIndex = FStorage ? FStorage->ReadInteger(Section, "LastSaveDialogFileType", 0) : 0;
    dialog.selectNameFilter(typeIndex == 1 ? painting : stroke);
    if (TModalAnswerer::Exec(dialog, QStringLiteral("Stroke file")) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    std::string file = dialog.selectedFiles().first().toStdString();
    const bool asPainting = dialog.selectedNameFilter() == painting;
    std::string ext = std::filesystem::path(file).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), ::toupper);
    if (asPainting && ext != ".QPT") file += ".qpt";
    if (FStorage) FStorage->WriteInteger(Section, "LastSaveDialogFileType", asPainting ? 1 : 0);
    try {
        const std::string written = selection
                                        ? FRecorder.SaveStrokeRecordToFile(file, FSelectBeginIndex, FSelectEndIndex, true)
                                        : FRecorder.SaveStrokeRecordToFile(file);
        LastUsed().LastStrokeFile = written;
        FLastSavedFile = written;
        FSaveCancelled = false;
        return written;
    } catch (const std::exception& e) {
        ShowErrorDialog(Tr("Error Notice"), Q(e.what()), false);
        return {};
    }
}

void TFormRecorder::ActSaveExecute()
{
    if (!FTipDismissed) {  // once a run
        ShowInfoDialog(QStringLiteral("Quillora x64"),
                       Tr("Note that you can choose to save the recording as either Quillora Stroke (.QST) or Painting file (.QPT).") +
                           QStringLiteral("\n\n") +
                           Tr("A .QST file only stores your input between you hit the Record and the Stop button. A .QPT file is a "
                              ".QST + system configuration (including presets), so that you can reproduce exact output."),
                       false);
        FTipDismissed = true;
    }
    if (!SaveThroughDialog(false).empty()) FEditCurrentFileItem->setEnabled(true);
    UpdateControls();
}

void TFormRecorder::ActSaveSelectionExecute()
{
    if (!SaveThroughDialog(true).empty()) FEditCurrentFileItem->setEnabled(true);
}

bool TFormRecorder::PromptSave()
{
    if (!FRecorder.NeedPromptSave) return true;
    const int answer = ShowMessageDialog(GetConfirmCaption(), Tr("Save recorded strokes?"), mbYes | mbNo, 87,
                                         QColor(255, 160, 0), false);
    if (answer == mrNo) return true;
    if (answer != mrYes) return false;  // closed without an answer
    FRecorder.StopRecording();
    TimerGUIUpdate.stop();
    const bool saved = !SaveThroughDialog(false).empty();
    SetSuffix({});
    UpdateControls();
    // A cancelled or failed save keeps the frames and whatever was to drop them waits.
    return saved;
}

std::string TFormRecorder::AskStrokeFileToLoad()
{
    const std::string last = LastUsed().LastStrokeFile;
    QFileDialog dialog(this, Tr("Load"), Q(last.empty() ? std::string() : FolderOf(last)),
                       Tr("Stroke recordings (*.qst *.qpt *.QST *.QPT)"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (TModalAnswerer::Exec(dialog, QStringLiteral("Stroke file")) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first().toStdString();
}

bool TFormRecorder::LoadAfterAsking(const std::string& fileName)
{
    if (fileName.empty() || !PromptSave()) return false;
    return LoadStrokeFile(fileName);
}

void TFormRecorder::ActionLoadExecute()
{
    if (!PromptSave()) return;
    const std::string file = AskStrokeFileToLoad();
    if (!file.empty()) LoadStrokeFile(file);
}

bool TFormRecorder::LoadStrokeFile(const std::string& strokeFilename)
{
    TPaintingSession* s = FMain.Session();
    // A recording's presets are loaded under a progress dialog, one step a set.
    FRecorder.OnLoadConfigFromFolder = [this, s](const std::string& folder) {
        if (!s) return false;
        TWaitCursor wait;
        TDialogProgress progress(this, nullptr, true);
        progress.SetStepCount(3);
        progress.show();  // first: the name is fitted to the shown window's width
        progress.ShowMessageLoading(QStringLiteral("config"));
        TPresetManagers& presets = s->Presets();
        presets.OnProgress = [&progress](std::string_view detail, int done, int count) {
            progress.SetDetailText(QString::fromUtf8(detail.data(), qsizetype(detail.size())));
            progress.ShowProgress(count > 0 ? float(done) / float(count) : 1.0f);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        };
        const bool loaded = presets.LoadConfigFromFolder(folder);
        presets.OnProgress = nullptr;
        progress.close();
        return loaded;
    };
    bool loaded = false;
    try {
        loaded = FRecorder.LoadRecordingFromFile(strokeFilename);
        if (!loaded) ShowErrorDialog(Tr("Error Notice"), Q("Not a stroke file or painting recording (.qst, .qpt): " + strokeFilename), false);
    } catch (const std::exception& e) {
        ShowErrorDialog(Tr("Error Notice"), Q(e.what()), false);
    }
    FRecorder.OnLoadConfigFromFolder = nullptr;
    FEditCurrentFileItem->setEnabled(loaded);
    if (!loaded) return false;
    FSaveCancelled = false;
    ClearSelection();
    FRecorder.ReWind();
    AddRecent(strokeFilename);
    show();
    OnBufferChange();
    if (auto* c = Console()) c->DebugMsg("Stroke file " + strokeFilename + " loaded", 3);
    return true;
}

void TFormRecorder::AddRecent(const std::string& fileName)
{
    FRecent.removeAll(Q(fileName));
    FRecent.prepend(Q(fileName));
    while (FRecent.size() > MaxRecent) FRecent.removeLast();
    RebuildRecentMenu();
}

void TFormRecorder::RebuildRecentMenu()
{
    Reopen1->clear();
    for (const QString& f : FRecent) {
        QAction* a = Reopen1->addAction(f);
        QObject::connect(a, &QAction::triggered, this, [this, f] {
            if (LoadAfterAsking(f.toStdString())) LastUsed().LastStrokeFile = f.toStdString();
        });
    }
    Reopen1->setEnabled(!FRecent.isEmpty());
}

void TFormRecorder::dragEnterEvent(QDragEnterEvent* e)
{
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void TFormRecorder::dropEvent(QDropEvent* e)
{
    const QList<QUrl> urls = e->mimeData()->urls();
    if (urls.isEmpty()) return;
    const std::string file = urls.first().toLocalFile().left(255).toStdString();
    if (!IsRecordingFileExt(std::filesystem::path(file).extension().string())) return;
    e->acceptProposedAction();
    LoadAfterAsking(file);
}

void TFormRecorder::closeEvent(QCloseEvent* e)
{
    if (!PromptSave()) {
        e->ignore();
        return;
    }
    LastUsed().LastStrokeFile.clear();
    SaveSettings();
    e->accept();  // hides: the window lives on
}

// ---------------------------------------------------------------- the one window

TFormRecorder* RecorderForm() { return TheForm().data(); }

TFormRecorder& EnsureRecorderForm(TFormMain& main, TMemIniFile* storage, bool advanced)
{
    if (!TheForm()) {
        auto* form = new TFormRecorder(main);
        TheForm() = form;
        // The mode sizes the window to its rows; the stored placement then has the last word.
        form->SetMode(advanced);
        form->Init(storage);
    }
    return *TheForm();
}

TFormRecorder& ShowRecorderForm(TFormMain& main, TMemIniFile* storage, bool advanced)
{
    TFormRecorder& form = EnsureRecorderForm(main, storage, advanced);
    form.show();
    form.raise();
    return form;
}

void CloseRecorderForm()
{
    if (TheForm()) TheForm()->close();
}

void RecorderHotkey(TFormMain& main, TMemIniFile* storage, bool advanced)
{
    EnsureRecorderForm(main, storage, advanced).DoRecordHotkey();
}

void SetRecorderAdvancedMode(bool& advancedMode, bool advanced)
{
    advancedMode = advanced;
    if (TheForm()) TheForm()->SetMode(advanced);
}

bool IsRecordingFileExt(const std::string& ext)
{
    std::string e = ext;
    std::transform(e.begin(), e.end(), e.begin(), ::toupper);
    return e == ".QPT" || e == ".QST";
}

} // namespace quillora
