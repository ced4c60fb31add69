/*
 * Window that prints bar-code or spine labels from two in-memory tables, TblBarcode and
 * TblBookmark. The print tab fills the checked table with a run built from prefix, range and
 * count. The reprint tab appends one row per item code typed and shows that table in an editable
 * grid. selectLabels keeps CurrentTemplate, CurrentTable and the grid's source in step with the
 * checked radio button. Print and preview run the template over CurrentTable, and design opens the
 * template with no data.
 */
#include "uPrintBar.h"

#include "uBarHelp.h"
#include "uDMData.h"
#include "uDataSetModel.h"
#include "uPrintBarRules.h"
#include "uPublic.h"
#include "uReportActions.h"
#include "uVXColors.h"
#include "uVXForms.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Every text field here is capped at LabelFieldWidth characters, so a longer prefix, number or
// code cannot be typed.
QLineEdit* edit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setMaxLength(LabelFieldWidth);
    return e;
}

// The second item is index 1; callers pass currentIndex() == 1 as a flag to FillSpineLabels and
// AppendReprint.
QComboBox* kindBox(QWidget* parent, const char* name)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->addItems({QStringLiteral("图书"), QStringLiteral("期刊")});
    return c;
}

// autoDefault off keeps a focused button from becoming the default one that Enter presses, so
// Enter reaches FormKeyDown.
QPushButton* button(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

// Report template files; selectLabels copies one of them into CurrentTemplate.
const QString barTemplate = QStringLiteral("PrintBar.rmf");
const QString spineTemplate = QStringLiteral("PrintLab.rmf");
} // namespace

TFrmPrintBar::TFrmPrintBar(QWidget* parent) : TFrmBaseD(parent)
{
    setObjectName(QStringLiteral("FrmPrintBar"));
    setWindowTitle(QStringLiteral("打印条码书标"));
    HelpTopic = THelpTopic::Labels;
    TblBarcode.SetName(QStringLiteral("TblBarcode"));
    TblBookmark.SetName(QStringLiteral("TblBookmark"));
    // Both tables are defined and opened here, before the title loop and the grid model below use
    // their fields.
    DefineBarcodeTable(TblBarcode);
    DefineBookmarkTable(TblBookmark);
    TblBarcode.Open();
    TblBookmark.Open();
    // The reprint grid titles the columns of either table in the librarian's words.
    const struct {
        TDataSet* table;
        const char* field;
        const char16_t* title;
    } titles[] = {{&TblBarcode, "Barcode", u"条形码"},  {&TblBookmark, "Scode1", u"分类号"},
                  {&TblBookmark, "Scode2", u"书次号"},  {&TblBookmark, "Scode3", u"卷册号"},
                  {&TblBookmark, "BarCode", u"图书编号"}};
    for (const auto& t : titles)
        t.table->FieldByName(QLatin1String(t.field))->SetDisplayLabel(QString::fromUtf16(t.title));

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));

    // 打印: runs of bar codes or spine labels.
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    Rb1 = new QRadioButton(QStringLiteral("条形码"), TabSheet1);
    Rb1->setObjectName(QStringLiteral("Rb1"));
    Rb1->setChecked(true);
    Rb2 = new QRadioButton(QStringLiteral("书标"), TabSheet1);
    Rb2->setObjectName(QStringLiteral("Rb2"));
    EditFront = edit(TabSheet1, "EditFront");
    EditFrom = edit(TabSheet1, "EditFrom");
    EditTo = edit(TabSheet1, "EditTo");
    EditQty = new QSpinBox(TabSheet1);
    EditQty->setObjectName(QStringLiteral("EditQty"));
    // The count may be 0 to 999 and starts at 1; CheckLabelRun receives it as set, 0 included.
    EditQty->setRange(0, 999);
    EditQty->setValue(1);
    // The count is set with the arrows only.
    for (QLineEdit* inner : EditQty->findChildren<QLineEdit*>())
        inner->setReadOnly(true);
    Cbxtype = kindBox(TabSheet1, "Cbxtype");
    auto* g1 = new QGridLayout(TabSheet1);
    auto* kinds1 = new QHBoxLayout;
    kinds1->addWidget(Rb1);
    kinds1->addWidget(Rb2);
    kinds1->addStretch();
    kinds1->addWidget(Cbxtype);
    g1->addLayout(kinds1, 0, 0, 1, 4);
    g1->addWidget(new QLabel(QStringLiteral("前缀:"), TabSheet1), 1, 0);
    g1->addWidget(EditFront, 1, 1);
    g1->addWidget(new QLabel(QStringLiteral("重复个数："), TabSheet1), 1, 2);
    g1->addWidget(EditQty, 1, 3);
    g1->addWidget(new QLabel(QStringLiteral("号码从："), TabSheet1), 2, 0);
    g1->addWidget(EditFrom, 2, 1);
    g1->addWidget(new QLabel(QStringLiteral("到"), TabSheet1), 2, 2);
    g1->addWidget(EditTo, 2, 3);
    g1->setRowStretch(3, 1);
    PageControl1->addTab(TabSheet1, QStringLiteral("打印"));

    // 补打: labels by item code.
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    Rbb1 = new QRadioButton(QStringLiteral("条形码"), TabSheet2);
    Rbb1->setObjectName(QStringLiteral("Rbb1"));
    Rbb1->setChecked(true);
    Rbb2 = new QRadioButton(QStringLiteral("书标"), TabSheet2);
    Rbb2->setObjectName(QStringLiteral("Rbb2"));
    EditFrontb = edit(TabSheet2, "EditFrontb");
    EditCode = edit(TabSheet2, "EditCode");
    Cbxtypeb = kindBox(TabSheet2, "Cbxtypeb");
    DBGrid1 = new QTableView(TabSheet2);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->verticalHeader()->setDefaultSectionSize(22);
    // The grid's source starts on TblBarcode. It is owned by m_source, while the model is deleted
    // explicitly in the destructor.
    m_source = std::make_unique<TDataSource>(&TblBarcode);
    m_model = new TDataSetModel(m_source.get(), this);
    // Cell edits in the reprint grid are posted to the table without a separate save step.
    m_model->setEditable(true);
    m_model->setAutoPost(true);
    DBGrid1->setModel(m_model);
    auto* g2 = new QGridLayout(TabSheet2);
    auto* kinds2 = new QHBoxLayout;
    kinds2->addWidget(Rbb1);
    kinds2->addWidget(Rbb2);
    kinds2->addStretch();
    kinds2->addWidget(Cbxtypeb);
    g2->addLayout(kinds2, 0, 0, 1, 3);
    g2->addWidget(new QLabel(QStringLiteral("前缀:"), TabSheet2), 1, 0);
    g2->addWidget(EditFrontb, 1, 1);
    g2->addWidget(new QLabel(QStringLiteral("图书编号："), TabSheet2), 2, 0);
    g2->addWidget(EditCode, 2, 1);
    g2->addWidget(new QLabel(QStringLiteral("(回车)"), TabSheet2), 2, 2);
    g2->addWidget(DBGrid1, 3, 0, 1, 3);
    PageControl1->addTab(TabSheet2, QStringLiteral("补打"));

    Btmake = button(this, "Btmake", QStringLiteral("生成"));
    Btprint = button(this, "Btprint", QStringLiteral("打印"));
    Btpreview = button(this, "Btpreview", QStringLiteral("预览"));
    Btdesign = button(this, "Btdesign", QStringLiteral("报表设计"));
    BtExit = button(this, "BtExit", QStringLiteral("退出"));
    // F1 shows the window's help page; this button the short notes on labels.
    SbtHelp = NewToolButton(this, "SbtHelp", QStringLiteral("报表帮助"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(SbtHelp);
    buttons->addStretch();
    for (QPushButton* b : {Btmake, Btprint, Btpreview, Btdesign, BtExit})
        buttons->addWidget(b);
    auto* main = new QVBoxLayout(this);
    main->addWidget(PageControl1);
    main->addLayout(buttons);
    resize(560, 400);

    // Each input control gets the form's key handler, so FormKeyDown sees Enter and Delete
    // wherever focus is.
    for (QWidget* w : std::initializer_list<QWidget*>{EditFront, EditFrom, EditTo, EditQty, EditFrontb, EditCode, Btmake,
                                                     Btprint, Btpreview, Btdesign, BtExit, DBGrid1,
                                                     Rb1, Rb2, Rbb1, Rbb2, Cbxtype, Cbxtypeb, PageControl1})
        AttachKeyHandler(w);
    for (QLineEdit* e : {EditFrom, EditTo})
        ConnectGuarded(e, &QLineEdit::editingFinished, [e] { e->setText(e->text().trimmed()); });
    // toggled fires both for the button switched on and for the one switched off, so only the
    // newly checked button acts. The print-tab buttons leave the grid alone, and the reprint-tab
    // buttons refill it.
    ConnectGuarded(Rb1, &QRadioButton::toggled, [this](bool on) { if (on) selectLabels(false, false); });
    ConnectGuarded(Rb2, &QRadioButton::toggled, [this](bool on) { if (on) selectLabels(true, false); });
    ConnectGuarded(Rbb1, &QRadioButton::toggled, [this](bool on) { if (on) selectLabels(false, true); });
    ConnectGuarded(Rbb2, &QRadioButton::toggled, [this](bool on) { if (on) selectLabels(true, true); });
    ConnectGuarded(PageControl1, &QTabWidget::currentChanged, &TFrmPrintBar::tabChanged);
    ConnectGuarded(Btmake, &QPushButton::clicked, &TFrmPrintBar::BtmakeClick);
    ConnectGuarded(Btprint, &QPushButton::clicked, &TFrmPrintBar::BtprintClick);
    ConnectGuarded(Btpreview, &QPushButton::clicked, &TFrmPrintBar::BtpreviewClick);
    ConnectGuarded(Btdesign, &QPushButton::clicked, &TFrmPrintBar::BtdesignClick);
    ConnectGuarded(SbtHelp, &QToolButton::clicked, &TFrmPrintBar::SbtHelpClick);
    ConnectGuarded(BtExit, &QPushButton::clicked, [this] { close(); });
}

TFrmPrintBar::~TFrmPrintBar()
{
    // The model lets go of the source before the tables go.
    DBGrid1->setModel(nullptr);
    delete m_model;
    m_model = nullptr;
}

// setCurrentIndex(0) emits no currentChanged when tab 0 is already current, so selectLabels is
// called directly to set template and table from Rb2 without touching the grid.
void TFrmPrintBar::InitForm()
{
    TFrmBaseD::InitForm();
    SetWindowColour(this, clFormCream);
    PageControl1->setCurrentIndex(0);
    selectLabels(Rb2->isChecked(), false);
}

// spine selects TblBookmark and PrintLab.rmf, otherwise TblBarcode and PrintBar.rmf. With
// showInGrid the chosen table is emptied and shown, so switching kind on the reprint tab drops the
// codes already entered. The kind combos show only for spine labels.
void TFrmPrintBar::selectLabels(bool spine, bool showInGrid)
{
    CurrentTemplate = spine ? spineTemplate : barTemplate;
    TVxMemTable* table = spine ? &TblBookmark : &TblBarcode;
    CurrentTable = table;
    Cbxtype->setVisible(spine);
    Cbxtypeb->setVisible(spine);
    if (showInGrid) {
        table->EmptyTable();
        m_source->SetDataSet(table);
    }
}

// A tab change follows the radio button checked on the tab shown.
void TFrmPrintBar::tabChanged(int index)
{
    // Generating a run belongs to the print tab only, so Btmake is disabled on the reprint tab.
    const bool reprint = index == 1;
    Btmake->setEnabled(!reprint);
    if (reprint)
        selectLabels(Rbb2->isChecked(), true);
    else
        selectLabels(Rb2->isChecked(), false);
}

void TFrmPrintBar::BtmakeClick()
{
    // An empty text from CheckLabelRun means the run is acceptable; any other text is shown and
    // nothing is generated.
    const QString message = CheckLabelRun(EditFront->text(), EditFrom->text().trimmed(), EditTo->text().trimmed(), EditQty->value());
    if (!message.isEmpty()) {
        ShowInfo(message);
        return;
    }
    if (Rb1->isChecked())
        FillBarcodes(TblBarcode, BarcodeRun(EditFront->text(), EditFrom->text().trimmed(), EditTo->text().trimmed(), EditQty->value()));
    else
        FillSpineLabels(TblBookmark, Db(), Cbxtype->currentIndex() == 1, EditFront->text(), EditFrom->text(), EditTo->text());
}

void TFrmPrintBar::ReprintCode()
{
    // The static_cast gives both branches the common type TDataSet&. EditCode is cleared whether
    // or not a message comes back, so the next code can be typed at once.
    const QString message = AppendReprint(Rbb2->isChecked() ? static_cast<TDataSet&>(TblBookmark) : TblBarcode, Db(),
                                          Rbb2->isChecked(), Cbxtypeb->currentIndex() == 1, EditFrontb->text(),
                                          EditCode->text().trimmed());
    EditCode->clear();
    if (!message.isEmpty())
        ShowInfo(message);
}

bool TFrmPrintBar::FormKeyDown(QKeyEvent* event)
{
    if (TFrmBaseD::FormKeyDown(event))
        return true;
    // The base class handles keys first. A plain Enter, as IsPlainEnter judges it, adds the typed
    // code on the reprint tab and puts focus back in EditCode; inside the grid Enter is left
    // alone.
    if (IsPlainEnter(event) && PageControl1->currentIndex() == 1 && !DBGrid1->hasFocus()) {
        ReprintCode();
        EditCode->setFocus();
        return true;
    }
    if (event->key() == Qt::Key_Delete && DBGrid1->hasFocus()) {
        deleteGridRow();
        return true;
    }
    return false;
}

void TFrmPrintBar::deleteGridRow()
{
    TDataSet* table = m_source->DataSet();
    if (!table || table->IsEmpty())
        return;
    // With no current cell the first row is taken. The view row is 0-based and SetRecNo is
    // 1-based, so view row 2 deletes record 3; the question defaults to No.
    const int row = DBGrid1->currentIndex().isValid() ? DBGrid1->currentIndex().row() : 0;
    if (!QueryYesNo(QStringLiteral("是否删除此记录？"), QStringLiteral("提示"), false))
        return;
    table->SetRecNo(row + 1);
    table->Delete();
}

void TFrmPrintBar::runTemplate(int action)
{
    // The table is brought to browse mode before the report reads it.
    CurrentTable->CheckBrowseMode();
    // The grid does not follow the report through the labels.
    struct TControlsOff {
        TDataSet* table;
        explicit TControlsOff(TDataSet* t) : table(t) { table->DisableControls(); }
        ~TControlsOff()
        {
            table->First();
            table->EnableControls();
        }
    } off(CurrentTable);
    TRptDataSet data(CurrentTable);
    // The final text is what RunReportTemplate is given for the case where there are no labels to
    // print.
    RunReportTemplate(this, CurrentTemplate, &data, TReportAction(action), {},
                      QStringLiteral("没有可以打印的标签，请先生成！"));
}

void TFrmPrintBar::BtprintClick()
{
    runTemplate(int(TReportAction::Print));
}

void TFrmPrintBar::BtpreviewClick()
{
    runTemplate(int(TReportAction::Preview));
}

void TFrmPrintBar::BtdesignClick()
{
    // Design passes no data, so the template can be opened while the table is empty.
    RunReportTemplate(this, CurrentTemplate, nullptr, TReportAction::Design);
}

void TFrmPrintBar::SbtHelpClick()
{
    // Modal: the notes box must be closed before this window takes input again.
    TFrmBarHelp help(this);
    help.exec();
}
