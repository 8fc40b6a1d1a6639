#pragma once
// The result preview: the selected source image with its watermarks, composed as the main
// preview composes it, at full resolution over the whole screen. The user steps through the
// source list, edits the photo (mirror, quarter turn, crop, cut, paste, brightness) with one step
// of undo, copies, prints and saves the composed image. Handlers keep their documented names.
#include <QDialog>
#include <QPrinter>
#include <QThreadPool>
#include <array>
#include <memory>
#include <optional>

#include "preview/BrightnessDialog.h"
#include "preview/PreviewImage.h"

class QAction;
class QPushButton;
class QToolBar;
class QWidget;

namespace velmora::widgets {
class Dialogs;
class LayerView;
}  // namespace velmora::widgets
namespace velmora::i18n {
class Language;
}

namespace velmora::preview {

// What the preview needs from the main window.
class PreviewHost {
  public:
    virtual ~PreviewHost() = default;
    // Back (-1) or Next (+1): selects the row before or after the selected one of the source list,
    // in a ring, and rebuilds the main preview for it; once its layers are ready the host hands
    // them to ShowLayers. False when no row is selected.
    virtual bool StepSource(int delta) = 0;
    // The selected image's file name as the list shows it, and its folder: the proposed save name.
    virtual QString CurrentFileName() const = 0;
    virtual QString CurrentFolder() const = 0;
    virtual int JpegQuality() const = 0;
    // Relabels every window in the current language.
    virtual void ApplyLanguage() = 0;
};

class PreviewWindow : public QDialog, private AdjustTarget {
    Q_OBJECT
  public:
    static constexpr int kToolBarHeight = 29;
    static constexpr int kPanelHeight = 55;
    static constexpr int kZoomStep = 20;

    PreviewWindow(PreviewHost& host, widgets::Dialogs& dialogs, QWidget* parent = nullptr);
    ~PreviewWindow() override;

    void BindLanguage(i18n::Language& language);

    // The opening steps: the main preview's layers, copied (layer 0 the photo, then the
    // watermarks), fitted to the window, no undo copy. Back and Next end here too.
    void ShowLayers(LayerStack layers);

    // The documented handlers.
    void FormResize();
    void ButtonCloseClick();
    void ImageDrawDblClick();
    void ButtonBackClick();
    void ButtonNextClick();
    void tbSaveClick();
    void tbPrintClick();
    void tbUndoClick();
    void tbCutClick();
    void tbCopyClick();
    void tbPasteClick();
    void tbArrowClick();
    void tbSelectClick();
    void tbCropClick();
    void tbBrightnessClick();
    void tbRotateHorClick();
    void tbRotateVerClick();
    void tbRotate90Click();
    void tbZoomInClick();
    void tbZoomOutClick();

    const PreviewImage& Image() const { return image_; }
    // A save is being written (off the interface thread; the tool bar and the buttons wait).
    bool Saving() const { return saving_; }
    widgets::LayerView& View() const { return *ImageDraw; }
    // Kept between prints, as a print dialog keeps its printer and settings.
    QPrinter& Printer() { return printer_; }
    static const QString kPrintTitle;
    // The view's background, which Cut leaves behind.
    static constexpr Color kBackground = kWhite;

    QToolBar* ToolBar1;
    QAction* tbSave;
    QAction* tbPrint;
    QAction* tbUndo;
    QAction* tbCut;
    QAction* tbCopy;
    QAction* tbPaste;
    QAction* tbArrow;
    QAction* tbSelect;
    QAction* tbCrop;
    QAction* tbBrightness;
    QAction* tbRotateHor;
    QAction* tbRotateVer;
    QAction* tbRotate90;
    QAction* tbZoomIn;
    QAction* tbZoomOut;
    widgets::LayerView* ImageDraw;
    QWidget* PanelPreview;
    QPushButton* ButtonBack;
    QPushButton* ButtonClose;
    QPushButton* ButtonNext;
    BrightnessDialog* FormBrightness;

    // Texts added for the save: its question before replacing a file and its error.
    QString StringReplace = "%1 already exists. Do you want to replace it?";
    QString StringNotSaved = "The image could not be saved: %1";
    QString StringSaveTitle = "Save Image";

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    // The view's description for screen readers: the file shown and its size.
    void DescribeImage();
    // AdjustTarget: the brightness dialog's image.
    void ApplyAdjustment(int brightness, int contrast, int saturation) override;
    void KeepAdjustment() override;
    void Undo() override;

    void CreateToolBar();
    void Refresh();
    std::optional<Rect> SelectionInImage() const;
    void ToClipboard(const Bitmap& picture);
    QString SaveFilter() const;
    void SaveFinished(int shownImage, std::shared_ptr<Bitmap> merged, const QString& error);

    PreviewHost& host_;
    widgets::Dialogs& dialogs_;
    PreviewImage image_;
    QPrinter printer_;
    // While the brightness dialog is open: the photo before it, a copy reduced to the size it is
    // shown at, and the values to apply when it closes.
    struct Adjusting {
        Bitmap unadjusted;
        Bitmap reduced;
        std::optional<Rect> selection;      // in the photo
        std::optional<Rect> liveSelection;  // in the reduced copy
        std::optional<std::array<int, 3>> values;
    };
    std::optional<Adjusting> adjusting_;
    bool saving_ = false;
    int shownImage_ = 0;  // counts the openings: a save finishing late merges only its own image
    // Last, so that it is the first to go: its destruction waits for a save being written.
    QThreadPool saver_;
};

}  // namespace velmora::preview
