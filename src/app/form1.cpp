/*
 * Builds the main window and handles its events. The constructor lays out fixed-size controls, the
 * menu and the tab order, routes each handler through Guarded, and reads settings and histories in
 * FormCreate; the destructor writes them back. A listing fills ListBox1 from the folder and mask
 * boxes, keeping each name's bytes. Selecting a row loads its preview and its EXIF date through
 * the shared ExifInfo1. The rename runs over every listed name and then lists the folder again.
 */
#include "app/form1.h"

#include <QAction>
#include <QApplication>
#include <QPainter>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>

#include "app/app_icons.h"
#include "app/drop_down_combo.h"
#include "app/history_file.h"
#include "app/list_files.h"
#include "app/preview_image.h"
#include "app/wait_cursor.h"
#include "platform/exception.h"
#include "platform/filesystem.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "picture/picture.h"
#include "platform/ui_metrics.h"
#include "rename/rename_batch.h"
#include "settings/options.h"
#include "app/window_settings.h"
#include "settings/setup_dialog.h"
#include "windows/about_box.h"
#include "windows/form2.h"

// Set by the constructor and cleared by the destructor; other code reaches the main window through
// it.
TForm1* Form1 = nullptr;

namespace {

constexpr int kDropDownRows = 12;
// Row height in unscaled units; each use passes it through Scaled.
constexpr int kRowHeight = 12;

// List rows of a fixed height, as the layout asks for. The program font is a
// pixel taller than such a row, so the text sits on a baseline that keeps its
// descent (the underscore of a file name) inside the row.
class FixedRowDelegate : public QStyledItemDelegate {
public:
    FixedRowDelegate(int height, QObject* parent) : QStyledItemDelegate(parent), height_(height) {}

    // Only the height is fixed; the width comes from the base delegate.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(height_);
        return size;
    }

    // The style draws the background, selection and focus with the text removed. The text is then
    // drawn by hand on a baseline at the row's bottom minus the descent. For a 12-pixel row with
    // descent 3, the baseline is 9 pixels below the top, and the clip cuts off whatever rises
    // above the row.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        const QString text = opt.text;
        opt.text.clear();
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

        const QRect rect = opt.rect;
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const int baseline = rect.bottom() + 1 - opt.fontMetrics.descent();
        painter->save();
        painter->setClipRect(rect);
        painter->setFont(opt.font);
        // The text colour follows the selection, as the style's own text would.
        painter->setPen(opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                               : QPalette::Text));
        painter->drawText(QPoint(rect.left() + margin, baseline), text);
        painter->restore();
    }

private:
    int height_;
};

QString ToQ(const std::string& text) { return QString::fromStdString(text); }

// A listed name keeps its bytes beside its shown text: a name that is not
// UTF-8 would not survive the trip through the text.
QListWidgetItem* ListItem(const std::string& name)
{
    auto* item = new QListWidgetItem(ToQ(name));
    // EntryName reads these bytes back, so loading and renaming use the file's real name, not the
    // shown text.
    item->setData(Qt::UserRole, QByteArray(name.data(), static_cast<qsizetype>(name.size())));
    return item;
}

std::string EntryName(const QListWidgetItem* item)
{
    const QByteArray bytes = item->data(Qt::UserRole).toByteArray();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// Gives the item texts as UTF-8, in the box's order.
std::vector<std::string> Entries(const QComboBox* box)
{
    std::vector<std::string> entries;
    entries.reserve(static_cast<size_t>(box->count()));
    for (int i = 0; i < box->count(); ++i)
        entries.push_back(box->itemText(i).toStdString());
    return entries;
}

// Replaces the drop-down entries; the typed text stays as it was.
void SetEntries(QComboBox* box, const std::vector<std::string>& entries)
{
    // clear() would also empty the edit text, so the text is saved first. Signals are blocked so
    // no handler sees the steps in between.
    const QString text = box->currentText();
    const QSignalBlocker block(box);
    box->clear();
    for (const auto& entry : entries)
        box->addItem(ToQ(entry));
    // No entry stays chosen, so the restored text is the only thing shown.
    box->setCurrentIndex(-1);
    box->setEditText(text);
}

QComboBox* MakeHistoryBox(QComboBox* box, QWidget* parent)
{
    box->setParent(parent);
    box->setEditable(true);
    // The text is exactly what was typed or chosen from the list: no inline
    // completion, and no swapping the text for an entry that matches it with
    // letter case ignored when the box loses the focus or Enter is pressed.
    box->setCompleter(nullptr);
    QObject::disconnect(box->lineEdit(), &QLineEdit::editingFinished, box, nullptr);
    QObject::disconnect(box->lineEdit(), &QLineEdit::returnPressed, box, nullptr);
    // Only a listing adds to a history, never the Enter key.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMaxVisibleItems(kDropDownRows);
    // The box owns the delegate.
    box->view()->setItemDelegate(new FixedRowDelegate(Scaled(kRowHeight), box));
    return box;
}

QLineEdit* MakeReadOnlyBox(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setReadOnly(true);
    QPalette palette = edit->palette();
    // The Midlight background marks these fields as display-only.
    palette.setColor(QPalette::Base, palette.color(QPalette::Midlight));
    edit->setPalette(palette);
    return edit;
}

// Sets the object name and hands back the widget, so it can be named inside one expression.
template <class T>
T* Named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace

TForm1::TForm1(QWidget* parent) : QMainWindow(parent), FolderDialog1(this)
{
    // Set first, so the global already points here while the controls and the settings are set up.
    Form1 = this;
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Kaltemor"));
    setWindowIcon(ApplicationIcon());
    // There is no maximize button: the window has a fixed size.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    setFont(ProgramFont());
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    setPalette(palette);

    // The tab order and the handlers need every control and menu action to exist, so these calls
    // run in this order.
    CreateControls();
    CreateMenu();
    SetTabOrder();
    ConnectHandlers();
    // The frame is as large as the client area and the menu need, and fixed.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    ComboBox1->setFocus();
    // Exists before the settings place it (see window_place.h).
    create();

    // Runs last, after create(), so the settings find a native window to place.
    Guarded([this] { FormCreate(); });
}

TForm1::~TForm1()
{
    // Writes the settings and histories while the controls still hold them.
    Guarded([this] { FormDestroy(); });
    Form1 = nullptr;
}

void TForm1::CreateControls()
{
    auto* client = Named(new QWidget(this), "ClientArea");
    client->setFixedSize(Scaled(335), Scaled(385));
    setCentralWidget(client);

    Label2 = Named(new QLabel(QStringLiteral("フォルダ："), client), "Label2");
    Place(Label2, 23, 12, 49, 12);
    // The drop-down box lets ComboBox1DropDown widen its list before it opens.
    ComboBox1 = Named(new TDropDownComboBox(), "ComboBox1");
    MakeHistoryBox(ComboBox1, client);
    Place(ComboBox1, 80, 8, 199, 20);
    Button1 = Named(new QPushButton(QStringLiteral("..."), client), "Button1");
    Place(Button1, 289, 10, 27, 17);
    Label1 = Named(new QLabel(QStringLiteral("ファイル名："), client), "Label1");
    Place(Label1, 16, 43, 59, 12);
    ComboBox2 = Named(new QComboBox(), "ComboBox2");
    MakeHistoryBox(ComboBox2, client);
    Place(ComboBox2, 80, 39, 121, 20);

    ListBox1 = Named(new QListWidget(client), "ListBox1");
    // SelectedRow takes the first selected item, so at most one may be selected.
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBox1->setUniformItemSizes(true);
    ListBox1->setItemDelegate(new FixedRowDelegate(Scaled(kRowHeight), ListBox1));
    Place(ListBox1, 16, 88, 169, 241);

    Button2 = Named(new QPushButton(QStringLiteral("一覧の取得"), client), "Button2");
    Place(Button2, 193, 88, 128, 25);
    Button3 = Named(new QPushButton(QStringLiteral("一覧から削除"), client), "Button3");
    Place(Button3, 193, 120, 128, 25);

    Panel1 = Named(new QFrame(client), "Panel1");
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setLineWidth(1);
    Place(Panel1, 194, 159, 126, 95);
    Image1 = new TPreviewImage(Panel1);
    // Image1 is inset by one unit on each side: 124 by 93 inside the 126 by 95 panel.
    Place(Image1, 1, 1, 124, 93);

    Edit2 = Named(MakeReadOnlyBox(client), "Edit2");
    Place(Edit2, 192, 261, 129, 20);
    Button4 = Named(new QPushButton(QStringLiteral("リネーム"), client), "Button4");
    Place(Button4, 193, 304, 128, 25);
    Edit1 = Named(MakeReadOnlyBox(client), "Edit1");
    Place(Edit1, 16, 341, 305, 20);

    StatusBar1 = Named(new QStatusBar(client), "StatusBar1");
    StatusBar1->setSizeGripEnabled(false);
    Place(StatusBar1, 0, 366, 335, 19);

    // Without auto-default, Enter in a box presses no button.
    for (QPushButton* button : {Button1, Button2, Button3, Button4})
        button->setAutoDefault(false);
}

void TForm1::CreateMenu()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    // Inside the window on every desktop, so the client area keeps its place.
    bar->setNativeMenuBar(false);
    bar->setFont(ProgramFont());

    mnuFile = Named(bar->addMenu(QStringLiteral("ファイル(&F)")), "mnuFile");
    mnuExit = Named(mnuFile->addAction(QStringLiteral("終了(&X)")), "mnuExit");
    mnuTool = Named(bar->addMenu(QStringLiteral("ツール(&T)")), "mnuTool");
    mnuOption = Named(mnuTool->addAction(OptionGlyph(), QStringLiteral("オプション(&O)")), "mnuOption");
    mnuHelp = Named(bar->addMenu(QStringLiteral("ヘルプ(&H)")), "mnuHelp");
    mnuAbout = Named(mnuHelp->addAction(QStringLiteral("バージョン情報(&A)")), "mnuAbout");
    for (QMenu* menu : {mnuFile, mnuTool, mnuHelp})
        menu->setFont(ProgramFont());
}

void TForm1::SetTabOrder()
{
    QWidget* const order[] = {ComboBox1, ComboBox2, Button1, ListBox1, Button2,
                              Edit1,     Button3,   Button4, Edit2};
    // Links each adjacent pair, so nine widgets make eight calls.
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
}

void TForm1::ConnectHandlers()
{
    // Turns a member function into a slot whose call runs inside Guarded. Every handler below, the
    // drop-down one included, is wrapped the same way.
    const auto handler = [this](void (TForm1::*method)()) {
        return [this, method] { Guarded([this, method] { (this->*method)(); }); };
    };
    connect(Button1, &QPushButton::clicked, this, handler(&TForm1::Button1Click));
    connect(Button2, &QPushButton::clicked, this, handler(&TForm1::Button2Click));
    connect(Button3, &QPushButton::clicked, this, handler(&TForm1::Button3Click));
    connect(Button4, &QPushButton::clicked, this, handler(&TForm1::Button4Click));
    // Reacts to any selection change, so the keyboard also loads previews. Rebuilding the list
    // blocks this signal.
    connect(ListBox1, &QListWidget::itemSelectionChanged, this, handler(&TForm1::ListBox1Click));
    connect(Image1, &TPreviewImage::DoubleClicked, this, handler(&TForm1::Image1DblClick));
    ComboBox1->OnDropDown = handler(&TForm1::ComboBox1DropDown);
    connect(mnuExit, &QAction::triggered, this, handler(&TForm1::mnuExitClick));
    connect(mnuOption, &QAction::triggered, this, handler(&TForm1::mnuOptionClick));
    connect(mnuAbout, &QAction::triggered, this, handler(&TForm1::mnuAboutClick));
}

void TForm1::FormCreate()
{
    const std::string env = EnvParentDir() + "Env";
    // Creation is tried only for a missing folder. If it still does not exist, a message is shown,
    // but the settings and histories are read anyway.
    if (!FolderExists(env))
        ForceDirectories(env);
    if (!FolderExists(env))
        ShowMessage(MsgKind::Error, "\n環境設定用フォルダ Env がありません。");
    LoadSettings();
    HistLoad();
    // The mask box starts with gMask as the settings set it.
    ComboBox2->setEditText(ToQ(gMask));
}

void TForm1::FormDestroy()
{
    SaveSettings();
    HistSave();
}

std::shared_ptr<TPicture> TForm1::PreviewPicture() const
{
    return Image1->Picture();
}

// The bytes of every row, in list order.
std::vector<std::string> TForm1::ListEntries() const
{
    std::vector<std::string> entries;
    entries.reserve(static_cast<size_t>(ListBox1->count()));
    for (int i = 0; i < ListBox1->count(); ++i)
        entries.push_back(EntryName(ListBox1->item(i)));
    return entries;
}

// -1 when nothing is selected.
int TForm1::SelectedRow() const
{
    const auto selected = ListBox1->selectedItems();
    return selected.isEmpty() ? -1 : ListBox1->row(selected.first());
}

void TForm1::GetList()
{
    const std::string folder = ComboBox1->currentText().toStdString();
    const std::string mask = ComboBox2->currentText().toStdString();
    // Either failed check shows a message and leaves the list, the preview and the histories as
    // they were.
    if (!FolderExists(folder)) {
        ShowMessage(MsgKind::Information, "\nフォルダ名が不正です");
        return;
    }
    if (mask.empty()) {
        ShowMessage(MsgKind::Information, "\nファイルマスクが不正です");
        return;
    }

    const std::vector<std::string> names = ListFiles(folder, mask);
    {
        // While the list is rebuilt, no selection event loads a preview. Row -1 leaves nothing
        // selected.
        const QSignalBlocker block(ListBox1);
        ListBox1->clear();
        for (const auto& name : names)
            ListBox1->addItem(ListItem(name));
        ListBox1->setCurrentRow(-1);
    }
    // Shows the globals gFolder and gMask, not the typed texts.
    Edit1->setText(ToQ(gFolder + gMask));
    // Histories grow only after a listing that passed both checks.
    UpdateHistry();
    // Nothing is selected, so the old preview goes.
    Image1->Clear();
}

void TForm1::Button2Click()
{
    GetList();
}

void TForm1::ListBox1Click()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    WaitCursor wait;
    try {
        // gFolder ends in a separator here, as Run in the benchmark also assumes.
        const std::string path = gFolder + EntryName(ListBox1->item(row));
        Image1->SetPicture(TPicture::LoadFromFile(path));
        // The JPEG option is applied only when the loaded picture is a JPEG.
        if (dynamic_cast<TJPEGImage*>(Image1->Picture().get()))
            SetJPEGOption();
        ExifInfo1.SetImageFileName(path);
        Edit2->setText(ToQ(ExifInfo1.DateTimeOriginal()));
        Edit1->setText(ToQ(path));
    } catch (const Exception& e) {
        Image1->Clear();
        wait.Restore();
        ShowMessage(MsgKind::Error, e.what());
    }
}

void TForm1::SetJPEGOption()
{
    if (auto* jpeg = dynamic_cast<TJPEGImage*>(Image1->Picture().get()))
        jpeg->SetJPEGOption();
}

void TForm1::Button3Click()
{
    const int row = SelectedRow();
    if (row < 0) {
        ShowMessage(MsgKind::Plain, "ファイルが選ばれていません");
        return;
    }
    bool successor = false;
    {
        const QSignalBlocker block(ListBox1);
        // The row below moves up into `row`. From 5 rows, removing row 2 selects the new row 2;
        // removing row 4 leaves 4 rows, so nothing is selected and the preview is cleared.
        delete ListBox1->takeItem(row);
        successor = row < ListBox1->count();
        if (successor) {
            ListBox1->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
        } else {
            ListBox1->clearSelection();
            ListBox1->setCurrentRow(-1);
        }
    }
    // Signals were blocked, so the successor's preview is loaded once, here.
    if (successor)
        ListBox1Click();
    else
        Image1->Clear();
}

void TForm1::Image1DblClick()
{
    ViewOpen();
}

void TForm1::ViewOpen()
{
    // Opens the viewer modally, and only while a picture is shown.
    if (Image1->HasPicture() && Form2)
        Form2->exec();
}

void TForm1::Button4Click()
{
    // Every listed name goes in list order, through the same ExifInfo1 the preview uses. Only a
    // complete batch lists the folder again, since names have changed, and shows the closing
    // message.
    if (RunRenameBatch(ListEntries(), ExifInfo1)) {
        GetList();
        ShowMessage(MsgKind::Information, "\nリネーム終了");
    }
}

void TForm1::UpdateHistry()
{
    // UpdatedHistory merges each box's current text into that box's own entries.
    for (QComboBox* box : {static_cast<QComboBox*>(ComboBox1), ComboBox2})
        SetEntries(box, UpdatedHistory(Entries(box), box->currentText().toStdString()));
}

void TForm1::HistLoad()
{
    // Hist1.dat holds the folder history and Hist2.dat the mask history.
    SetEntries(ComboBox1, ReadHistoryFile(EnvParentDir() + "Env/Hist1.dat"));
    SetEntries(ComboBox2, ReadHistoryFile(EnvParentDir() + "Env/Hist2.dat"));
}

void TForm1::HistSave()
{
    WriteHistoryFile(EnvParentDir() + "Env/Hist1.dat", Entries(ComboBox1));
    WriteHistoryFile(EnvParentDir() + "Env/Hist2.dat", Entries(ComboBox2));
}

void TForm1::ComboBox1DropDown()
{
    const QFontMetrics metrics(ComboBox1->font());
    int width = 0;
    // The widest entry plus 6 pixels, and a scroll bar's width when there are more entries than
    // visible rows. For example, a widest entry of 180 pixels with 15 entries and 12 visible rows
    // gives 186 plus the scroll bar.
    for (int i = 0; i < ComboBox1->count(); ++i)
        width = std::max(width, metrics.horizontalAdvance(ComboBox1->itemText(i)));
    width += 6;
    if (ComboBox1->count() > ComboBox1->maxVisibleItems())
        width += ComboBox1->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, ComboBox1);
    // The list opens at this width or at the box's own, whichever is larger.
    ComboBox1->view()->setMinimumWidth(width);
}

void TForm1::Button1Click()
{
    // Only an accepted dialog replaces the typed folder. Nothing is listed until Button2.
    if (FolderDialog1.Execute())
        ComboBox1->setEditText(ToQ(FolderDialog1.FolderPath));
}

void TForm1::mnuExitClick()
{
    close();
}

void TForm1::mnuOptionClick()
{
    {
        TfrmSetting dialog(this);
        // The dialog is destroyed in this scope before the save, and the settings are saved
        // however it was closed.
        dialog.exec();
    }
    SaveSettings();
}

void TForm1::mnuAboutClick()
{
    TAboutBox box(this);
    box.exec();
}
