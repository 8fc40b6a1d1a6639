/*
 * Shows a layer stack handed over by the host full screen and lets the user edit, copy, print and
 * save it. Toolbar actions and buttons reach the handlers through Guarded callbacks; each edit
 * goes to image_, and then Refresh pushes a fresh snapshot of the photo to the LayerView. Saving
 * encodes the composed image on the one-thread pool saver_. shownImage_ goes up on every
 * ShowLayers and every program-caused hide, and tells SaveFinished whether the image it saved is
 * still the one open. While the brightness dialog runs, adjusting_ holds its state, and the
 * AdjustTarget overrides preview on a reduced copy before applying to the photo.
 */
#include "preview/PreviewWindow.h"

#include <QActionGroup>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QIcon>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QThreadPool>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "codecs/Codecs.h"
#include "i18n/Language.h"
#include "imaging/Adjust.h"
#include "imaging/Resample.h"
#include "base/Error.h"
#include "preview/QtImage.h"
#include "preview/ToolIcons.h"
#include "widgets/Access.h"
#include "widgets/Dialogs.h"
#include "widgets/ErrorHook.h"
#include "widgets/LayerView.h"

namespace velmora::preview {

using widgets::Guarded;

const QString PreviewWindow::kPrintTitle = QStringLiteral("Print Images");

namespace {

// Maps a rectangle into a scaled image, flooring the near edges and ceiling the far ones so every
// pixel the original touches stays covered: {10, 10, 5, 5} at 0.5 gives x0 = 5 and x1 = ceil(7.5)
// = 8, so {5, 5, 3, 3}.
Rect Scale(const Rect& r, double factor) {
    const int x0 = int(std::floor(r.x * factor)), y0 = int(std::floor(r.y * factor));
    const int x1 = int(std::ceil((r.x + r.width) * factor)), y1 = int(std::ceil((r.y + r.height) * factor));
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

// A frameless top-level window; showEvent stretches it over the screen, since it has no title bar
// to move or size it by.
PreviewWindow::PreviewWindow(PreviewHost& host, widgets::Dialogs& dialogs, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint), host_(host), dialogs_(dialogs) {
    setObjectName("FormPreview");
    setWindowTitle("Preview Image");

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    CreateToolBar();
    // CreateToolBar must run first: it creates ToolBar1, which is added here above the view.
    column->addWidget(ToolBar1);

    ImageDraw = new widgets::LayerView(this);
    ImageDraw->setObjectName("ImageDraw");
    ImageDraw->viewport()->setCursor(Qt::ArrowCursor);
    // The view's window colour matches kBackground, the colour Cut fills with, so a cut area shows
    // the same colour as the empty background around the image.
    QPalette background = ImageDraw->palette();
    background.setColor(QPalette::Window,
                        QColor(RedOf(kBackground), GreenOf(kBackground), BlueOf(kBackground)));
    ImageDraw->setPalette(background);
    column->addWidget(ImageDraw, 1);
    // Set again after each language change by BindLanguage, since the title is translated.
    ImageDraw->setAccessibleName(windowTitle());

    PanelPreview = new QWidget(this);
    PanelPreview->setObjectName("PanelPreview");
    PanelPreview->setFixedHeight(kPanelHeight);
    column->addWidget(PanelPreview);
    const auto makeButton = [this](const char* name, const QString& caption) {
        auto* button = new QPushButton(caption, PanelPreview);
        button->setObjectName(name);
        // Only y and size are final here; FormResize sets every x whenever the window is resized.
        button->setGeometry(0, 15, 75, 25);
        return button;
    };
    ButtonBack = makeButton("ButtonBack", "<---");
    ButtonClose = makeButton("ButtonClose", "Close");
    ButtonNext = makeButton("ButtonNext", "--->");
    // The arrows say nothing to a screen reader: the name and the hint say where they go.
    for (auto [button, meaning] :
         {std::pair{ButtonBack, "Previous image"}, std::pair{ButtonNext, "Next image"}}) {
        button->setAccessibleName(meaning);
        button->setToolTip(meaning);
    }

    // The window is passed as the dialog's AdjustTarget, the private base whose overrides at the
    // end of this file answer it.
    FormBrightness = new BrightnessDialog(*this, this);

    connect(ImageDraw, &widgets::LayerView::DoubleClicked, this,
            Guarded(this, [this] { ImageDrawDblClick(); }));
    connect(ButtonBack, &QPushButton::clicked, this, Guarded(this, [this] { ButtonBackClick(); }));
    connect(ButtonClose, &QPushButton::clicked, this, Guarded(this, [this] { ButtonCloseClick(); }));
    connect(ButtonNext, &QPushButton::clicked, this, Guarded(this, [this] { ButtonNextClick(); }));

    printer_.setDocName(kPrintTitle);
    // With one thread, saves run one after another, and destroying saver_ waits for the one being
    // written.
    saver_.setMaxThreadCount(1);
}

PreviewWindow::~PreviewWindow() = default;

void PreviewWindow::CreateToolBar() {
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName("ToolBar1");
    ToolBar1->setFixedHeight(kToolBarHeight);
    ToolBar1->setIconSize(QSize(20, 20));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setContentsMargins(0, 0, 0, 0);
    // Each tool is an icon-only action named after its handler; its tooltip is the English hint
    // until BindLanguage replaces it.
    const auto add = [this](const char* name, const char* hint, void (PreviewWindow::*handler)()) {
        QAction* action = ToolBar1->addAction(ToolIcon(name), QString());
        action->setObjectName(name);
        action->setToolTip(hint);
        // Queued: a tool pressed over the accessibility bus answers only once its handler returns,
        // and Save, Print and Brightness open modal dialogs.
        connect(action, &QAction::triggered, this, Guarded(this, [this, handler] { (this->*handler)(); }),
                Qt::QueuedConnection);
        // widgetForAction can return null, and then the sizing is skipped.
        if (QWidget* button = ToolBar1->widgetForAction(action)) {
            button->setObjectName(name);
            button->setFixedSize(28, 27);
            button->setFocusPolicy(Qt::TabFocus);  // reached with Tab like every other control
        }
        return action;
    };
    tbSave = add("tbSave", "Save", &PreviewWindow::tbSaveClick);
    tbPrint = add("tbPrint", "Print", &PreviewWindow::tbPrintClick);
    ToolBar1->addSeparator();
    tbUndo = add("tbUndo", "Undo", &PreviewWindow::tbUndoClick);
    tbCut = add("tbCut", "Cut", &PreviewWindow::tbCutClick);
    tbCopy = add("tbCopy", "Copy", &PreviewWindow::tbCopyClick);
    tbPaste = add("tbPaste", "Paste", &PreviewWindow::tbPasteClick);
    ToolBar1->addSeparator();
    tbArrow = add("tbArrow", "Arrow", &PreviewWindow::tbArrowClick);
    tbSelect = add("tbSelect", "Select", &PreviewWindow::tbSelectClick);
    tbCrop = add("tbCrop", "Crop", &PreviewWindow::tbCropClick);
    ToolBar1->addSeparator();
    tbBrightness = add("tbBrightness", "Adjust Brightness / Contrast", &PreviewWindow::tbBrightnessClick);
    tbRotateHor = add("tbRotateHor", "Flip Horizontally", &PreviewWindow::tbRotateHorClick);
    tbRotateVer = add("tbRotateVer", "Flip Vertically", &PreviewWindow::tbRotateVerClick);
    tbRotate90 = add("tbRotate90", "Rotate 90\u00b0 CW", &PreviewWindow::tbRotate90Click);
    ToolBar1->addSeparator();
    tbZoomIn = add("tbZoomIn", "Zoom In", &PreviewWindow::tbZoomInClick);
    tbZoomOut = add("tbZoomOut", "Zoom Out", &PreviewWindow::tbZoomOutClick);

    // Exactly one of the two mouse modes is pressed; the arrow when the window is made.
    auto* modes = new QActionGroup(this);
    modes->setExclusive(true);
    for (QAction* mode : {tbArrow, tbSelect}) {
        mode->setCheckable(true);
        modes->addAction(mode);
    }
    tbArrow->setChecked(true);
    // The usual keys of these commands, for work without the mouse.
    const std::pair<QAction*, QKeySequence> keys[] = {
        {tbSave, QKeySequence::Save},     {tbPrint, QKeySequence::Print},    {tbUndo, QKeySequence::Undo},
        {tbCut, QKeySequence::Cut},       {tbCopy, QKeySequence::Copy},      {tbPaste, QKeySequence::Paste},
        {tbZoomIn, QKeySequence::ZoomIn}, {tbZoomOut, QKeySequence::ZoomOut}};
    for (auto [action, key] : keys) action->setShortcut(key);
}

// Registers every translatable text with language; each tool hint gets a getter and a setter, and
// the setter also renames the icon-only button for screen readers.
void PreviewWindow::BindLanguage(i18n::Language& language) {
    language.BindTitle("FormPreview->Caption", *this);
    const std::pair<const char*, QAction*> hints[] = {
        {"FormPreview->tbSave->Hint", tbSave},           {"FormPreview->tbPrint->Hint", tbPrint},
        {"FormPreview->tbUndo->Hint", tbUndo},           {"FormPreview->tbCut->Hint", tbCut},
        {"FormPreview->tbCopy->Hint", tbCopy},           {"FormPreview->tbPaste->Hint", tbPaste},
        {"FormPreview->tbArrow->Hint", tbArrow},         {"FormPreview->tbSelect->Hint", tbSelect},
        {"FormPreview->tbCrop->Hint", tbCrop},           {"FormPreview->tbBrightness->Hint", tbBrightness},
        {"FormPreview->tbRotateHor->Hint", tbRotateHor}, {"FormPreview->tbRotateVer->Hint", tbRotateVer},
        {"FormPreview->tbRotate90->Hint", tbRotate90},   {"FormPreview->tbZoomIn->Hint", tbZoomIn},
        {"FormPreview->tbZoomOut->Hint", tbZoomOut}};
    for (auto [key, action] : hints) {
        // Looked up once here; it can be null, which the setter checks before using it.
        QWidget* button = ToolBar1->widgetForAction(action);
        language.Bind(
            key, [action] { return action->toolTip(); },
            [action, button](const QString& text) {
                action->setToolTip(text);
                if (button) button->setAccessibleName(text);  // the buttons show only icons
            });
    }
    language.BindCaption("FormPreview->ButtonClose->Caption", *ButtonClose);
    language.BindName("FormPreview->ButtonBack->Hint", *ButtonBack);
    language.BindName("FormPreview->ButtonNext->Hint", *ButtonNext);
    language.BindText("StringPreviewSaveTitle", StringSaveTitle);
    language.BindText("StringReplaceFile", StringReplace);
    language.BindText("StringImageNotSaved", StringNotSaved);
    FormBrightness->BindLanguage(language);
    // The view is named after the window title, so its name follows the title after every language
    // switch.
    language.AfterApply([this] { ImageDraw->setAccessibleName(windowTitle()); });
}

// Only shows the program asks for take the screen's geometry; a spontaneous show from the window
// system keeps the geometry the window has. When screen() is null, nothing changes.
void PreviewWindow::showEvent(QShowEvent* event) {
    // No frame and no title bar, over the whole screen.
    if (!event->spontaneous())
        if (QScreen* desktop = screen()) setGeometry(desktop->geometry());
    QDialog::showEvent(event);
}

void PreviewWindow::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    // Only hides the program causes, such as close, clear the image; a hide from the window
    // system, such as minimising, keeps the photo.
    if (event->spontaneous()) return;
    // Closing keeps nothing: the photo and its layers are let go until the next opening.
    ++shownImage_;
    image_.Open(LayerStack());
    ImageDraw->Clear();
}

void PreviewWindow::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    FormResize();
}

// Centres Close and puts Back and Next one Close width plus 10 pixels to either side: a 1000-pixel
// window with 75-pixel buttons gives Close x 462, Back 377, Next 547.
void PreviewWindow::FormResize() {
    const int left = (width() - ButtonClose->width()) / 2;
    ButtonClose->move(left, ButtonClose->y());
    ButtonBack->move(left - ButtonClose->width() - 10, ButtonBack->y());
    ButtonNext->move(left + ButtonClose->width() + 10, ButtonNext->y());
}

void PreviewWindow::ShowLayers(LayerStack layers) {
    // A new opening, so a save still running for the previous image will no longer merge into this
    // one.
    ++shownImage_;
    image_.Open(std::move(layers));
    ImageDraw->ClearSelection();
    // Each opening starts fitted to the window, whatever zoom the previous image was left at.
    ImageDraw->SetFitMode(widgets::LayerView::FitMode::ShrinkToFit);
    ImageDraw->SetStack(image_.Snapshot());
    DescribeImage();
}

void PreviewWindow::Refresh() {
    // Edits change the photo alone: the view keeps its copies of the watermark layers.
    ImageDraw->UpdatePhoto(image_.Snapshot());
    DescribeImage();  // a crop or a turn changed the size
}

void PreviewWindow::DescribeImage() {
    widgets::DescribeImage(*ImageDraw, host_.CurrentFileName(), ImageDraw->ImageSize());
}

// The view's selection is used as it is, as image pixels; an empty one means no selection, which
// Crop, Cut and Copy each treat differently.
std::optional<Rect> PreviewWindow::SelectionInImage() const {
    const QRect selection = ImageDraw->Selection();
    if (selection.isEmpty()) return std::nullopt;
    return Rect{selection.x(), selection.y(), selection.width(), selection.height()};
}

void PreviewWindow::ButtonCloseClick() {
    close();
}

void PreviewWindow::ImageDrawDblClick() {
    if (saving_) return;  // the buttons wait for the save; so does the double click
    close();
}

// The new image arrives through ShowLayers once the host has built it; the false the host returns
// with no row selected is ignored.
void PreviewWindow::ButtonBackClick() {
    host_.StepSource(-1);
}

void PreviewWindow::ButtonNextClick() {
    host_.StepSource(+1);
}

void PreviewWindow::tbUndoClick() {
    // Refreshes only when image_ had an undo step to take.
    if (image_.Undo()) Refresh();
}

void PreviewWindow::tbRotateHorClick() {
    image_.MirrorHorizontal();
    Refresh();
}

void PreviewWindow::tbRotateVerClick() {
    image_.MirrorVertical();
    Refresh();
}

void PreviewWindow::tbRotate90Click() {
    image_.RotateClockwise();
    ImageDraw->ClearSelection();  // it would mark other pixels now
    Refresh();
}

void PreviewWindow::tbCropClick() {
    const auto selection = SelectionInImage();
    // Nothing happens without a selection or when image_ refuses the crop; otherwise the selection
    // is dropped, as its coordinates no longer fit the cropped image.
    if (!selection || !image_.Crop(*selection)) return;
    ImageDraw->ClearSelection();
    Refresh();
}

void PreviewWindow::ToClipboard(const Bitmap& picture) {
    // An empty bitmap leaves the clipboard as it was.
    if (picture.Empty()) return;
    QGuiApplication::clipboard()->setImage(ToQImage(picture));
}

void PreviewWindow::tbCutClick() {
    const auto selection = SelectionInImage();
    if (!selection) return;
    // What the user sees goes to the clipboard, watermarks included; the photo loses the part.
    ToClipboard(image_.ComposedPart(*selection));
    // Refreshes only when Fill reports that the photo changed.
    if (image_.Fill(*selection, kBackground)) Refresh();
}

void PreviewWindow::tbCopyClick() {
    const auto selection = SelectionInImage();
    // Without a selection, the whole composed image is copied.
    ToClipboard(selection ? image_.ComposedPart(*selection) : image_.Composed());
}

void PreviewWindow::tbPasteClick() {
    const QImage picture = QGuiApplication::clipboard()->image();
    // A clipboard holding no image leaves the photo as it is.
    if (picture.isNull()) return;
    // The clipboard image becomes the photo; the selection is cleared because it was drawn on the
    // old one.
    image_.Replace(FromQImage(picture));
    ImageDraw->ClearSelection();
    Refresh();
}

void PreviewWindow::tbArrowClick() {
    // Checking again keeps the button in step when the handler is called other than by pressing
    // it.
    tbArrow->setChecked(true);
    ImageDraw->SetSelecting(false);
}

void PreviewWindow::tbSelectClick() {
    tbSelect->setChecked(true);
    ImageDraw->SetSelecting(true);
}

void PreviewWindow::tbZoomInClick() {
    // Zoom is a percentage stepped by kZoomStep: 100 becomes 120.
    ImageDraw->SetZoom(ImageDraw->Zoom() + kZoomStep);
}

void PreviewWindow::tbZoomOutClick() {
    ImageDraw->SetZoom(ImageDraw->Zoom() - kZoomStep);  // refused at 0 and below
}

// Builds a file-dialog filter with one entry per writable format, such as name (*.ext1 *.ext2),
// joined by ;;. The shown file's suffix is lower-cased before it is compared with each format's
// extensions.
QString PreviewWindow::SaveFilter() const {
    // The shown image's own format comes first, so the type the dialog starts on is the one a
    // name typed without extension is saved in.
    const std::string own = QFileInfo(host_.CurrentFileName()).suffix().toLower().toStdString();
    QStringList entries;
    for (const ImageFormat& format : ImageFormats()) {
        if (!format.canWrite) continue;
        QStringList patterns;
        for (const std::string& extension : format.extensions)
            patterns << "*." + QString::fromStdString(extension);
        const QString entry = QString::fromStdString(format.name) + " (" + patterns.join(' ') + ")";
        const bool isOwn =
            std::find(format.extensions.begin(), format.extensions.end(), own) != format.extensions.end();
        // Prepending means that when several formats list the suffix, the last of them ends up
        // first.
        if (isOwn)
            entries.prepend(entry);
        else
            entries << entry;
    }
    return entries.join(";;");
}

// Asks for a target, then hands a copy of the composed image to saver_ and returns at once;
// SaveFinished runs on this window's thread when the write ends.
void PreviewWindow::tbSaveClick() {
    const QString proposed = QDir(host_.CurrentFolder()).filePath(host_.CurrentFileName());
    const auto chosen = dialogs_.SaveFile(this, StringSaveTitle, proposed, SaveFilter());
    if (!chosen) return;
    QString path = *chosen;
    if (QFileInfo(path).suffix().isEmpty()) {
        // A name without extension is saved in the format of the image shown.
        path += "." + QFileInfo(host_.CurrentFileName()).suffix();
        // The save dialog asked about the name typed, not about this one.
        if (QFileInfo::exists(path) &&
            dialogs_.Message(this, QMessageBox::Question, StringSaveTitle, StringReplace.arg(path),
                             QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
            return;
    }
    // Shared with the worker and then with SaveFinished, so the bitmap lives until both are done
    // with it.
    auto merged = std::make_shared<Bitmap>(image_.Composed());
    SaveOptions options;
    options.jpegQuality = host_.JpegQuality();
    // Encoding a large photo takes a while: the window stays live, its controls wait.
    saving_ = true;
    ToolBar1->setEnabled(false);
    PanelPreview->setEnabled(false);
    setCursor(Qt::BusyCursor);
    // The opening count at the start; SaveFinished compares it to decide whether the result still
    // belongs to the image shown.
    const int shown = shownImage_;
    saver_.start([this, shown, merged, options, target = path.toStdString()] {
        QString error;
        try {
            // Any std::exception from the writer becomes the error text; an empty text means
            // success.
            SaveImageFile(*merged, target, options);
        } catch (const std::exception& failure) {
            error = QString::fromUtf8(failure.what());
        }
        // Queued onto this object's thread, so SaveFinished touches the widgets only there, never
        // from the pool thread.
        QMetaObject::invokeMethod(
            this, [this, shown, merged, error] { SaveFinished(shown, merged, error); }, Qt::QueuedConnection);
    });
}

// Undoes what tbSaveClick disabled, whatever the outcome, before reporting it.
void PreviewWindow::SaveFinished(int shownImage, std::shared_ptr<Bitmap> merged, const QString& error) {
    saving_ = false;
    ToolBar1->setEnabled(true);
    PanelPreview->setEnabled(true);
    unsetCursor();
    if (!error.isEmpty()) {
        // The old file, if any, is still there: the write replaces it only once complete.
        dialogs_.Message(this, QMessageBox::Warning, StringSaveTitle, StringNotSaved.arg(error));
        return;
    }
    // Only when no ShowLayers or hide happened since the save began; otherwise the bitmap belongs
    // to an image no longer shown and is dropped.
    if (shownImage == shownImage_) image_.TakeMerged(std::move(*merged));
}

// Prints the composed image on one page after the print dialog; cancelling the dialog prints
// nothing.
void PreviewWindow::tbPrintClick() {
    printer_.setDocName(kPrintTitle);
    if (!dialogs_.Print(this, printer_)) return;
    const QImage picture = ToQImage(image_.Composed());
    QPainter painter;
    if (!painter.begin(&printer_)) throw Error("The printer could not be started");
    // The whole image on the page, as large as it fits with its proportions.
    const QRect page = painter.viewport();
    // A 4000×3000 image on a 2000×2000 viewport scales to 2000×1500 and is centred 250 down from
    // the top.
    QSize size = picture.size();
    size.scale(page.size(), Qt::KeepAspectRatio);
    const QRect target(page.x() + (page.width() - size.width()) / 2,
                       page.y() + (page.height() - size.height()) / 2, size.width(), size.height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, picture);
    painter.end();
}

// Prepares adjusting_ and runs the brightness dialog modally; adjusting_ exists only for the
// length of that call.
void PreviewWindow::tbBrightnessClick() {
    // Any earlier undo step is dropped before the dialog; while it runs, Undo below acts on the
    // preview only.
    image_.DiscardUndo();
    // Relabels the windows, the brightness dialog included, before it is shown.
    host_.ApplyLanguage();

    Adjusting adjusting;
    const Bitmap& photo = image_.Photo().bitmap;
    adjusting.unadjusted = photo;
    // While the sliders move, the photo is adjusted at the size it is shown at.
    const double factor = std::min(ImageDraw->Zoom(), 100.0) / 100.0;
    if (!photo.Empty()) {
        // At least one pixel each way, so a tiny zoom still leaves an image to adjust.
        const int w = std::max(1, int(std::lround(photo.Width() * factor)));
        const int h = std::max(1, int(std::lround(photo.Height() * factor)));
        adjusting.reduced = Resampled(photo, w, h);
        if (auto selection = SelectionInImage()) {
            adjusting.selection = selection;
            // The reduced copy's own factor, w over the photo width, is used so the rectangle
            // lines up with its rounded size.
            adjusting.liveSelection = Scale(*selection, double(w) / photo.Width());
        }
    }
    adjusting_ = std::move(adjusting);
    // Resets adjusting_ when Exec returns or throws, so the AdjustTarget calls do nothing outside
    // the dialog and Undo falls back to tbUndoClick.
    struct EndAdjusting {
        std::optional<Adjusting>& adjusting;
        ~EndAdjusting() { adjusting.reset(); }
    } end{adjusting_};
    dialogs_.Exec(*FormBrightness);
}

// Each call starts again from the reduced copy, so slider moves do not pile up; only the view
// changes, and image_ stays untouched.
void PreviewWindow::ApplyAdjustment(int brightness, int contrast, int saturation) {
    if (!adjusting_ || adjusting_->reduced.Empty()) return;
    // Remembered for KeepAdjustment.
    adjusting_->values = {brightness, contrast, saturation};
    auto live = std::make_shared<Bitmap>(adjusting_->reduced);
    AdjustBrightnessContrastSaturation(*live, brightness, contrast, saturation, adjusting_->liveSelection);
    ImageDraw->ShowPhoto(std::move(live));
}

// Applies the last shown values to the full-size unadjusted photo, within the photo-space
// selection if there is one. The values are reset first, so a second call without new values does
// nothing.
void PreviewWindow::KeepAdjustment() {
    if (!adjusting_ || !adjusting_->values) return;
    const auto [b, c, s] = *adjusting_->values;
    adjusting_->values.reset();
    image_.Adjust(adjusting_->unadjusted, b, c, s, adjusting_->selection);
    Refresh();
}

// While the dialog runs, Undo drops the shown values and restores the view from image_; otherwise
// it is the toolbar's undo.
void PreviewWindow::Undo() {
    if (adjusting_) {
        // The photo itself has not been touched yet: only the reduced copy shown changed.
        const bool shown = adjusting_->values.has_value();
        adjusting_->values.reset();
        if (shown) Refresh();
        return;
    }
    tbUndoClick();
}

}  // namespace velmora::preview
