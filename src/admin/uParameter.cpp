/*
 * Edits the AcctInfo parameters row on two tabs. A third tab fills search codes and runs a data
 * upgrade from an older database. InitForm reads the row, and showValues both fills the boxes and
 * keeps the row as read in m_read. BtSaveClick hands that copy and the typed values to
 * SaveSystemParameters, which saves, refuses, or reports that the stored row changed since it was
 * read; only a save updates the session's parameters. The upgrade tab's buttons share the progress
 * bar Pb1, and a finished upgrade rereads the row so the form and m_read match the database again.
 */
#include "uParameter.h"

#include "uAppSession.h"
#include "uDMData.h"
#include "uMessages.h"
#include "uPublic.h"
#include "uUpData.h"
#include "uVXColors.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Four decimals and no arrow buttons; typedValues turns the values back into money amounts.
QDoubleSpinBox* rateBox(QWidget* parent, const char* name)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setDecimals(4);
    // Negative amounts can be typed so that the refusal can name the box.
    box->setRange(-99999.0, 99999.0);
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    return box;
}
// A line edit at least 300 pixels wide, used for the library's details and for the upgrade path.
QLineEdit* textBox(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMinimumWidth(300);
    return e;
}
} // namespace

TFrmParameter::TFrmParameter(QWidget* parent) : TFrmBaseD(parent)
{
    setObjectName(QStringLiteral("FrmParameter"));
    HelpTopic = THelpTopic::Parameters;
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));

    auto* basic = new QWidget(PageControl1);
    auto* form = new QFormLayout(basic);
    EditCorpName = textBox(basic, "EditCorpName");
    EditTel = textBox(basic, "EditTel");
    EditFax = textBox(basic, "EditFax");
    EditAddr = textBox(basic, "EditAddr");
    EditRemarks = textBox(basic, "EditRemarks");
    form->addRow(QStringLiteral("名称:"), EditCorpName);
    form->addRow(QStringLiteral("电话:"), EditTel);
    form->addRow(QStringLiteral("传真:"), EditFax);
    form->addRow(QStringLiteral("地址:"), EditAddr);
    form->addRow(QStringLiteral("备注:"), EditRemarks);
    PageControl1->addTab(basic, QStringLiteral("基本设置"));

    auto* other = new QWidget(PageControl1);
    auto* og = new QGridLayout(other);
    DBChkFine = new QCheckBox(QStringLiteral("是否超期罚款"), other);
    DBChkFine->setObjectName(QStringLiteral("DBChkFine"));
    EditPerFine = rateBox(other, "EditPerFine");
    DBNumberEditEh1 = rateBox(other, "DBNumberEditEh1");
    ChkExcced = new QCheckBox(QStringLiteral("逾期不还警告提示"), other);
    ChkExcced->setObjectName(QStringLiteral("ChkExcced"));
    ChkRepeat = new QCheckBox(QStringLiteral("图书重借提示"), other);
    ChkRepeat->setObjectName(QStringLiteral("ChkRepeat"));
    EditDay = new QSpinBox(other);
    EditDay->setObjectName(QStringLiteral("EditDay"));
    // Like the rate boxes, the day count accepts negative values and has no arrow buttons.
    EditDay->setRange(-9999, 9999);
    EditDay->setButtonSymbols(QAbstractSpinBox::NoButtons);
    og->addWidget(DBChkFine, 0, 0, 1, 3);
    og->addWidget(new QLabel(QStringLiteral("图书:"), other), 1, 0);
    og->addWidget(EditPerFine, 1, 1);
    og->addWidget(new QLabel(QStringLiteral("元/天"), other), 1, 2);
    og->addWidget(new QLabel(QStringLiteral("期刊:"), other), 2, 0);
    og->addWidget(DBNumberEditEh1, 2, 1);
    og->addWidget(new QLabel(QStringLiteral("元/天"), other), 2, 2);
    og->addWidget(ChkExcced, 3, 0, 1, 3);
    og->addWidget(ChkRepeat, 4, 0, 1, 3);
    og->addWidget(new QLabel(QStringLiteral("入库时间不超过"), other), 5, 0);
    og->addWidget(EditDay, 5, 1);
    og->addWidget(new QLabel(QStringLiteral("天,视为新书"), other), 5, 2);
    og->setColumnStretch(3, 1);
    og->setRowStretch(6, 1);
    PageControl1->addTab(other, QStringLiteral("其他设置"));

    auto* upgrade = new QWidget(PageControl1);
    auto* ug = new QVBoxLayout(upgrade);
    ug->addWidget(new QLabel(QStringLiteral("注意:请先选择要升级的旧数据库,然后点击数据升级!"), upgrade));
    auto* pathRow = new QHBoxLayout;
    EdtPath = textBox(upgrade, "EdtPath");
    // The path changes only through SpeedButton2Click, never by typing.
    EdtPath->setReadOnly(true);
    SpeedButton2 = NewToolButton(upgrade, "SpeedButton2", QStringLiteral("..."),
                                 QStringLiteral("点击按钮或按+/F5键选择设定数据"));
    pathRow->addWidget(EdtPath);
    pathRow->addWidget(SpeedButton2);
    ug->addLayout(pathRow);
    auto* sets = new QHBoxLayout;
    ChkBook = new QCheckBox(QStringLiteral("图书信息"), upgrade);
    ChkBook->setObjectName(QStringLiteral("ChkBook"));
    ChkReader = new QCheckBox(QStringLiteral("读者信息"), upgrade);
    ChkReader->setObjectName(QStringLiteral("ChkReader"));
    ChkMagz = new QCheckBox(QStringLiteral("期刊信息"), upgrade);
    ChkMagz->setObjectName(QStringLiteral("ChkMagz"));
    sets->addWidget(ChkBook);
    sets->addWidget(ChkReader);
    sets->addWidget(ChkMagz);
    sets->addStretch();
    ug->addLayout(sets);
    auto* actions = new QHBoxLayout;
    Button1 = new QPushButton(QStringLiteral("生成拼音五笔"), upgrade);
    Button1->setObjectName(QStringLiteral("Button1"));
    BitBtn1 = new QPushButton(QStringLiteral("数据升级"), upgrade);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    actions->addWidget(Button1);
    actions->addWidget(BitBtn1);
    actions->addStretch();
    ug->addLayout(actions);
    Pb1 = new QProgressBar(upgrade);
    Pb1->setObjectName(QStringLiteral("Pb1"));
    Pb1->setValue(0);
    ug->addWidget(Pb1);
    ug->addStretch();
    PageControl1->addTab(upgrade, QStringLiteral("数据升级"));

    BtSave = new QPushButton(QStringLiteral("确认"), this);
    BtSave->setObjectName(QStringLiteral("BtSave"));
    BtClose = new QPushButton(QStringLiteral("取消"), this);
    BtClose->setObjectName(QStringLiteral("BtClose"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtSave);
    buttons->addWidget(BtClose);
    auto* main = new QVBoxLayout(this);
    main->addWidget(PageControl1);
    main->addLayout(buttons);
    setCancelButton(BtClose);

    // Keeps the book fine rate editable only while fines are on; the periodical rate stays
    // editable either way.
    ConnectGuarded(DBChkFine, &QCheckBox::toggled, [this](bool on) { EditPerFine->setEnabled(on); });
    ConnectGuarded(BtSave, &QPushButton::clicked, &TFrmParameter::BtSaveClick);
    ConnectGuarded(BtClose, &QPushButton::clicked, [this] { close(); });
    ConnectGuarded(Button1, &QPushButton::clicked, &TFrmParameter::Button1Click);
    ConnectGuarded(SpeedButton2, &QToolButton::clicked, &TFrmParameter::SpeedButton2Click);
    ConnectGuarded(BitBtn1, &QPushButton::clicked, &TFrmParameter::BitBtn1Click);
}

void TFrmParameter::InitForm()
{
    TFrmBaseD::InitForm();
    setWindowTitle(QStringLiteral("系统设置"));
    showValues(ReadSystemParameterRow(Db()));
}

void TFrmParameter::showValues(const TSysParamValues& v)
{
    // Every call replaces the base copy, so after a reread the next save is measured against the
    // newer row rather than the one first shown.
    m_read = v;
    EditCorpName->setText(v.corpName);
    EditTel->setText(v.tel);
    EditFax->setText(v.fax);
    EditAddr->setText(v.addr);
    EditRemarks->setText(v.remarks);
    DBChkFine->setChecked(v.ifFine);
    // Set directly because setChecked emits toggled only when the state actually changes, so a row
    // whose fine flag matches the box's current state would otherwise leave the enabled state
    // untouched.
    EditPerFine->setEnabled(v.ifFine);
    // perFine and perFine1 are money values shown through double in boxes holding four decimals.
    EditPerFine->setValue(v.perFine.toDouble());
    DBNumberEditEh1->setValue(v.perFine1.toDouble());
    ChkExcced->setChecked(v.ifExcced);
    ChkRepeat->setChecked(v.ifRepeat);
    EditDay->setValue(v.inDay);
}

TSysParamValues TFrmParameter::typedValues() const
{
    // The texts as the editors save theirs: without the blanks around them, which their widths
    // are checked without too.
    TSysParamValues v;
    v.corpName = EditCorpName->text().trimmed();
    v.tel = EditTel->text().trimmed();
    v.fax = EditFax->text().trimmed();
    v.addr = EditAddr->text().trimmed();
    v.remarks = EditRemarks->text().trimmed();
    v.ifFine = DBChkFine->isChecked();
    v.perFine = TMoney::fromDouble(EditPerFine->value());
    v.perFine1 = TMoney::fromDouble(DBNumberEditEh1->value());
    v.ifExcced = ChkExcced->isChecked();
    v.ifRepeat = ChkRepeat->isChecked();
    v.inDay = EditDay->value();
    return v;
}

QList<TFrmBaseD::TColumnBox> TFrmParameter::ColumnBoxes() const
{
    const QString table = QStringLiteral("AcctInfo");
    // Each pair ties a text box to the AcctInfo column its text is stored in.
    return {{EditCorpName, table, QStringLiteral("CorpName")},
            {EditTel, table, QStringLiteral("Tel")},
            {EditFax, table, QStringLiteral("Fax")},
            {EditAddr, table, QStringLiteral("Addr")},
            {EditRemarks, table, QStringLiteral("Remarks")}};
}

void TFrmParameter::BtSaveClick()
{
    // Text and column-width checks run before any database work; if either fails, the dialog stays
    // open and nothing is saved.
    if (!CheckInputText(PageControl1) || !CheckColumnWidths())
        return;
    TSysParamSave save;
    try {
        save = SaveSystemParameters(Db(), m_read, typedValues());
    } catch (const EDbError& e) {
        ShowSaveFailed(e);
        return;
    }
    switch (save.outcome) {
    case TSysParamSave::Saved:
        // Only a successful save updates the session's copy of the parameters, and then the dialog
        // closes as accepted.
        AppSession().params = save.saved;
        accept();
        return;
    case TSysParamSave::Refused:
        ShowInfo(save.message);
        return;
    // Answering yes rereads the row and shows it, which also replaces m_read, so the next save is
    // compared with that newer row.
    case TSysParamSave::Changed:
        // What was typed stays unless the operator takes the other workstation's values.
        if (QueryYesNo(save.message + QStringLiteral("\n是否重新读取系统参数？"), QStringLiteral("提示！")))
            showValues(ReadSystemParameterRow(Db()));
        return;
    }
}

void TFrmParameter::Button1Click()
{
    // Runs the checked sets in the order books, periodicals, readers, each starting from a bar
    // reset to zero. The success message appears even when no box is checked.
    const std::pair<QCheckBox*, TSearchCodeSet> sets[] = {
        {ChkBook, TSearchCodeSet::Books}, {ChkMagz, TSearchCodeSet::Periodicals}, {ChkReader, TSearchCodeSet::Readers}};
    for (const auto& [box, set] : sets) {
        if (!box->isChecked())
            continue;
        Pb1->setValue(0);
        GenerateSearchCodes(Db(), set, [this](int done, int total) {
            // The maximum is at least 1 because a QProgressBar with a 0 to 0 range shows a busy
            // indicator instead of a value; with a total of 0 the bar shows 0 of 1.
            Pb1->setMaximum(qMax(total, 1));
            Pb1->setValue(done);
        });
    }
    ShowPlain(QStringLiteral("生成成功!"));
}

void TFrmParameter::SpeedButton2Click()
{
    // The chooser is given the current path; an empty result leaves the box unchanged.
    const QString path = ChooseOldDatabase(EdtPath->text());
    if (!path.isEmpty())
        EdtPath->setText(path);
}

void TFrmParameter::BitBtn1Click()
{
    // When RunDataUpgrade reports failure the form is left as it is. On success the parameters row
    // is read again, since the upgrade copies into this database.
    if (!RunDataUpgrade(EdtPath->text(), TUpgradeEnding::Stay, Pb1))
        return;
    showValues(ReadSystemParameterRow(Db()));
}
