#include "uVXTranOut.h"

#include "uDataSetModel.h"
#include "uGridPrinter.h"
#include "uHelpTopics.h"
#include "uMsgSeam.h"
#include "uVXDBGrid.h"
#include "uVXEdits.h"
#include "uVXForms.h"
#include "uVXGuard.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TFrmTranOut::TFrmTranOut(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(u"FrmTranOut"_s);
    setWindowTitle(u"数据导出窗口"_s);
    QFont f(u"宋体"_s);
    f.setPixelSize(14);
    setFont(f);

    RGPSelect = new QGroupBox(u"导出格式"_s, this);
    RGPSelect->setObjectName(u"RGPSelect"_s);
    RGPSelectGroup = new QButtonGroup(this);
    auto* grid = new QGridLayout(RGPSelect);
    const QString items[] = {u"Word     OFFICE的Word格式"_s, u"Excel    OFFICE的Excel格式"_s, u"Txt      本文格式"_s,
                             u"Html     网页格式"_s, u"DBF      文件数据库格式"_s};
    // Two columns, filled top down.
    for (int i = 0; i < 5; ++i) {
        auto* b = new QRadioButton(items[i], RGPSelect);
        b->setObjectName(u"RGPSelect%1"_s.arg(i));
        RGPSelectGroup->addButton(b, i);
        grid->addWidget(b, i % 3, i / 3);
    }

    LblFileName = new QLabel(u"导出文件名："_s, this);
    EdtFileName = new TVXEdit(this);
    EdtFileName->setObjectName(u"EdtFileName"_s);
    EdtFileName->Button().SetVisible(true);
    EdtFileName->Button().SetGlyph(EditButtonGlyph(u"VXFINDBMP"_s));
    EdtFileName->Button().Hint = u"请点击此按钮选定或设定数据..."_s;
    EdtFileName->OnButtonClick = [this](QObject*) { RunGuarded([this] { EdtFileNameButtonClick(); }); };
    LblFileName->setBuddy(EdtFileName);

    BtnOK = new QPushButton(u"确定"_s, this);
    BtnOK->setObjectName(u"BtnOK"_s);
    BtnCancel = new QPushButton(u"取消"_s, this);
    BtnCancel->setObjectName(u"BtnCancel"_s);

    auto* name = new QHBoxLayout;
    name->addWidget(LblFileName);
    name->addWidget(EdtFileName, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(RGPSelect);
    layout->addLayout(name);
    layout->addLayout(buttons);
    resize(480, 220);

    connect(RGPSelectGroup, &QButtonGroup::idClicked, this, [this] { RunGuarded([this] { RGPSelectClick(); }); });
    connect(BtnOK, &QPushButton::clicked, this, [this] { RunGuarded([this] { BtnOKClick(); }); });
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    Text.Delimiter = u'\t';
}

void TFrmTranOut::keyPressEvent(QKeyEvent* event)
{
    if (IsPlainKey(event, Qt::Key_F1)) {
        OpenHelpTopic(THelpTopic::Exports);
        return;
    }
    QDialog::keyPressEvent(event);
}

int TFrmTranOut::ItemIndex() const
{
    return RGPSelectGroup->checkedId();
}

void TFrmTranOut::SetItemIndex(int index)
{
    if (QAbstractButton* b = RGPSelectGroup->button(index))
        b->setChecked(true);
    RGPSelectClick();
}

void TFrmTranOut::RGPSelectClick()
{
    const int item = ItemIndex();
    if (item < 0)
        return;
    EdtFileName->setEnabled(item >= itTxt);
}

void TFrmTranOut::EdtFileNameButtonClick()
{
    TFileRequest request(TFileKind::Export);
    request.fileName = EdtFileName->text();
    const QString name = MsgSeam().saveFileName(request);
    if (!name.isEmpty())
        EdtFileName->setText(name);
}

void TFrmTranOut::BtnOKClick()
{
    const int item = ItemIndex();
    const QString name = EdtFileName->text();
    if ((item == itTxt || item == itHtml || item == itDbf) && name.isEmpty()) {
        MsgBox(u"文件名不能为空"_s, QString(), TMsgIcon::None, mbOk, mbOk, mbOk);
        return;
    }
    switch (item) {
    case itWord:
        if (Grid)
            Grid->ExportToWord(QString(), QString(), Grid);
        break;
    case itExcel: {
        const QString file = AskExcelFileName();
        if (!file.isEmpty())
            ExportColumnsToExcelFile(QString(), QString(), GridColumnSource(Grid), TExcelFinish::Framed, file);
        break;
    }
    case itTxt: Text.SaveGridToFile(Grid, name); break;
    case itHtml: Html.SaveGridToFile(Grid, name); break;
    case itDbf:
        dbf.DataSet = Grid ? Grid->HostDataSet() : nullptr;
        if (!Grid)
            throw TVXDBToTextError(u"网格参数不存在"_s);
        dbf.SaveToFile(name);
        break;
    default: break;
    }
    BtnCancel->click();
}

void ShowExportDialog(TVXCustomDBGrid* grid)
{
    TFrmTranOut dialog(grid ? grid->window() : nullptr);
    dialog.Grid = grid;
    dialog.RGPSelectClick();
    if (QScreen* screen = dialog.screen())
        dialog.move(screen->availableGeometry().center() - dialog.rect().center());
    dialog.exec();
}

bool ExportGridToExcel(const QString& title, const QString& footer, TVXCustomDBGrid* grid)
{
    return ExportColumnsToExcel(title, footer, GridColumnSource(grid), TExcelFinish::Framed);
}

namespace {
// The dataset's columns under the grid's title captions.
class TCaptionModel : public QIdentityProxyModel {
public:
    QStringList captions;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < captions.size())
            return captions.at(section);
        return QIdentityProxyModel::headerData(section, orientation, role);
    }
};
} // namespace

bool PrintDBGrid(TVXCustomDBGrid* grid, const QString& title1, const QString& title2, const QString& footLines,
                 bool preview)
{
    if (!grid || !grid->DataSource())
        return false;
    const TExcelColumnSource source = GridColumnSource(grid);
    QStringList fields;
    TCaptionModel captions;
    for (const TListColumn& c : source.columns) {
        fields << c.field;
        captions.captions << c.caption;
    }
    TDataSetModel model(grid->DataSource());
    model.setFieldNames(fields);
    captions.setSourceModel(&model);
    QTableView view;
    view.setModel(&captions);
    view.verticalHeader()->hide();
    for (int i = 0; i < source.columns.size(); ++i)
        view.setColumnWidth(i, source.columns.at(i).width);

    TGridPrinter printer(&view);
    printer.Title = title1;
    printer.CenterLines = {title1, title2};
    if (!footLines.isEmpty()) {
        printer.FooterVisible = true;
        printer.Footer[0] = {footLines, Qt::AlignLeft | Qt::AlignVCenter};
    }
    if (preview) {
        printer.Preview(grid);
        return true;
    }
    return printer.Print(grid);
}
