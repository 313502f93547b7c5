#include "foundation/ui/DialogProgress.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QKeyEvent>
#include <QToolButton>
#include <cmath>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "foundation/Language.h"
#include "foundation/QuilloraError.h"
#include "foundation/ui/UIHelpers.h"

namespace quillora {

namespace {
} // namespace

QString FormatOneString(const QString& fmt, const QString& arg)
{
    const qsizetype at = fmt.indexOf(QStringLiteral("%s"));
    if (at < 0) return fmt;
    return fmt.left(at) + arg + fmt.mid(at + 2);
}

QString MinimizeName(const QString& path, const QFontMetrics& metrics, int width)
{
    if (metrics.horizontalAdvance(path) <= width) return path;
    QStringList parts = path.split('/');
    const QString name = parts.takeLast();
    while (!parts.isEmpty()) {
        parts.removeFirst();
        const QString shorter = "..." + (parts.isEmpty() ? QString() : "/" + parts.join('/')) + "/" + name;
        if (metrics.horizontalAdvance(shorter) <= width) return shorter;
    }
    return metrics.elidedText(name, Qt::ElideLeft, width);
}

TCircularProgressBar::TCircularProgressBar(QWidget* parent) : QWidget(parent)
{
    setObjectName("scGPCircledProgressBar1");
    setFixedSize(61, 61);
}

void TCircularProgressBar::SetValue(int value)
{
    FValue = value;
    update();
}

void TCircularProgressBar::SetMax(int max)
{
    FMax = max;
    update();
}

void TCircularProgressBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF ring = QRectF(rect()).adjusted(5, 5, -5, -5);
    p.setPen(QPen(QColor(220, 220, 220), 6));
    p.drawEllipse(ring);
    if (FMax > 0) {
        p.setPen(QPen(QColor(0, 183, 46), 6, Qt::SolidLine, Qt::FlatCap));
        p.drawArc(ring, 90 * 16, -int(360.0 * 16 * FValue / FMax));
    }
}

TDialogProgress::TDialogProgress(QWidget* owner, ITaskbarProgress* taskBar, bool stayOnTop) : TSCFormBase(owner, 32)
{
    setObjectName("DialogProgress");
    setModal(false);
    resize(558, 219);
    Chrome().CloseButton()->hide();
    Chrome().InitPositionFlag = true;

    FMessagePanel = new QLabel(QStringLiteral("Loading Filename here"), ClientPanel());
    FMessagePanel->setObjectName("MessagePanel");
    FMessagePanel->setWordWrap(true);
    FMessagePanel->setTextFormat(Qt::PlainText);
    FMessagePanel->setContentsMargins(12, 0, 0, 0);
    QFont big(QStringLiteral("Segoe UI"));
    big.setPixelSize(16);
    FMessagePanel->setFont(big);
    FCircular = new TCircularProgressBar(ClientPanel());
    FCircular->hide();
    // Empty until a caller sets it: a redirected dialog is never shown (which clears it) and
    // forwards what it holds.
    FLabelDetail = new QLabel(ClientPanel());
    FLabelDetail->setObjectName("Label_Detail");
    FLabelDetail->setAlignment(Qt::AlignCenter);
    FLabelDetail->setWordWrap(true);
    FLabelDetail->setTextFormat(Qt::PlainText);
    FLabelDetail->setMinimumHeight(49);
    QPalette grey = FLabelDetail->palette();
    grey.setColor(QPalette::WindowText, QColor(128, 128, 128));
    FLabelDetail->setPalette(grey);
    FProgressBar = new QProgressBar(ClientPanel());
    FProgressBar->setObjectName("ProgressBar");
    FProgressBar->setFixedHeight(8);
    FProgressBar->setTextVisible(false);
    FProgressBar->setRange(0, 0);
    FProgressBar->setStyleSheet(QStringLiteral("QProgressBar { border: none; background: #e6e6e6; }"
                                               "QProgressBar::chunk { background: rgb(0, 183, 46); }"));
    auto* buttonPanel = new QWidget(ClientPanel());
    buttonPanel->setObjectName("Panel_Button");
    buttonPanel->setFixedHeight(53);
    FButtonAbort = new QPushButton(QStringLiteral("Abort"), buttonPanel);
    FButtonAbort->setObjectName("Button_Abort");
    FButtonAbort->setFixedSize(154, 32);
    FButtonAbort->setIcon(style()->standardIcon(QStyle::SP_BrowserStop));
    FButtonAbort->setAutoDefault(false);
    connect(FButtonAbort, &QPushButton::clicked, this, [this] { DoAbort(); });

    auto* messageRow = new QHBoxLayout;
    messageRow->addWidget(FMessagePanel, 1);
    messageRow->addWidget(FCircular, 0, Qt::AlignVCenter);
    messageRow->setContentsMargins(0, 0, 12, 0);
    auto* buttons = new QHBoxLayout(buttonPanel);
    buttons->addStretch(1);
    buttons->addWidget(FButtonAbort);
    buttons->addStretch(1);
    auto* column = new QVBoxLayout(ClientPanel());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(messageRow, 1);
    column->addWidget(FLabelDetail);
    column->addSpacing(6);
    column->addWidget(FProgressBar);
    column->addWidget(buttonPanel);
    SetCaption(QStringLiteral("Progress"));
    Chrome().TranslateTexts();
    Init(taskBar, stayOnTop);
}

TDialogProgress::~TDialogProgress() { SetTaskbarState(ITaskbarProgress::tpsNone); }

void TDialogProgress::Init(ITaskbarProgress* taskBar, bool)
{
    FTaskBar = taskBar;
}

void TDialogProgress::SetTaskbarState(ITaskbarProgress::TState state)
{
    if (FTaskBar) FTaskBar->SetProgressState(state);
}

void TDialogProgress::MirrorTaskbar()
{
    if (!FTaskBar) return;
    FTaskBar->SetProgressState(ITaskbarProgress::tpsNormal);
    FTaskBar->SetProgressValue(FProgressBar->value(), FProgressBar->maximum());
}

void TDialogProgress::Notify()
{
    if (RedirectMode && OnRedirect) OnRedirect(*this, FCustomCaption, FMainMessage, DetailText(), FMainProgress, FSecondProgress);
    QCoreApplication::processEvents();
}

void TDialogProgress::ShowMessage(const QString& msg)
{
    FMessagePanel->setText(msg);
    FMainMessage = msg;
    Notify();
}

void TDialogProgress::ShowMessageLoading(const QString& itemname)
{
    const QString format = Tr("Loading [%s]");
    const int room = FMessagePanel->width() - FMessagePanel->contentsMargins().left() -
                     QFontMetrics(FMessagePanel->font()).horizontalAdvance(FormatOneString(format, QString()) + "...");
    ShowMessage(FormatOneString(format, MinimizeName(itemname, QFontMetrics(FMessagePanel->font()), room)) + "...");
}

void TDialogProgress::ShowMessageSaving(const QString& itemname, const QString& suffixStr)
{
    // The name is put into the format before the suffix is added: neither is ever read as a format.
    ShowMessage(FormatOneString(Tr("Saving [%s]"), itemname) + suffixStr + "...");
}

QString TDialogProgress::DetailText() const { return FLabelDetail->text(); }

void TDialogProgress::SetDetailText(const QString& text)
{
    ApplyDetailText(text);
    Notify();
}

void TDialogProgress::ApplyDetailText(const QString& text)
{
    FLabelDetail->setText(text);
    FLabelDetail->setVisible(!text.isEmpty());
    QFont font(QStringLiteral("Segoe UI"));
    font.setPointSize(text.size() <= 80 ? 11 : 10);
    FLabelDetail->setFont(font);
}

void TDialogProgress::SetCustomCaption(const QString& text)
{
    FCustomCaption = text;
    SetCaption(text);
}

int TDialogProgress::StepCount() const { return FProgressBar->maximum(); }
void TDialogProgress::SetStepCount(int n) { FProgressBar->setMaximum(std::max(0, n)); }
void TDialogProgress::IncrmentStepCount(int count) { SetStepCount(StepCount() + count); }

void TDialogProgress::IncrementProgress(int stepCount)
{
    for (int i = 0; i < stepCount; ++i) {
        // A fresh bar holds minimum - 1 ("nothing yet"); the first step makes it 1.
        FProgressBar->setValue(std::max(FProgressBar->value(), FProgressBar->minimum()) + 1);
        MirrorTaskbar();
    }
    QCoreApplication::processEvents();
}

void TDialogProgress::ShowProgress(float progress)
{
    if (FProgressBar->maximum() == 0) FProgressBar->setMaximum(100);
    SetProgressBarRatio(*FProgressBar, progress);
    MirrorTaskbar();
    FMainProgress = progress;
    QCoreApplication::processEvents();
}

void TDialogProgress::ShowProgressSecondary(float progress)
{
    if (FCircular->Max() == 0) FCircular->SetMax(100);
    const double p = std::isnan(progress) ? 0.0 : std::clamp(double(progress), 0.0, 1.0);
    FCircular->SetValue(Rnd(p * FCircular->Max()));
    FCircular->setVisible(FCircular->Value() > 0 && FCircular->Value() < FCircular->Max());
    FSecondProgress = progress;
    MirrorTaskbar();
    Notify();
}

void TDialogProgress::ResetSteps()
{
    SetStepCount(0);
    FProgressBar->setValue(0);
}

void TDialogProgress::DoAbort()
{
    UserAbort = true;
    FButtonAbort->setText(Tr("Aborting..."));
    if (RedirectMode && OnRedirect) OnRedirect(*this, FCustomCaption, FMainMessage, Tr("Aborting..."), FMainProgress, FSecondProgress);
    if (OnAbortPressed) OnAbortPressed();
}

void TDialogProgress::OnPNGEncode(float percent)
{
    ShowProgressSecondary(percent / 100.0f);
    if (UserAbort) throw EUserAbort();
}

void TDialogProgress::showEvent(QShowEvent* e)
{
    UserAbort = false;
    SetTaskbarState(ITaskbarProgress::tpsNone);
    ApplyDetailText(QString());
    TSCFormBase::showEvent(e);
}

void TDialogProgress::keyPressEvent(QKeyEvent* e)
{
    // Escape would reject the dialog: hidden in the middle of the operation, with its counters
    // reset under it. Only the abort button stops an operation.
    if (e->key() == Qt::Key_Escape) return;
    TSCFormBase::keyPressEvent(e);
}

void TDialogProgress::hideEvent(QHideEvent* e)
{
    // Closing makes the dialog ready for its next operation.
    if (e->spontaneous()) return TSCFormBase::hideEvent(e);
    SetTaskbarState(ITaskbarProgress::tpsNone);
    ResetSteps();
    UserAbort = false;
    FButtonAbort->setText(Tr("Abort"));
    TSCFormBase::hideEvent(e);
}

} // namespace quillora
