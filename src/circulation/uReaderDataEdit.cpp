/*
 * Edits one Readerinfo row through AdoqEdit. The query reads kEditSelect, and updates go by Id,
 * checking only the columns this dialog changed. The boxes are plain widgets: a whole-row change
 * on DSEdit runs loadControls to fill them from the fields, and OnUpdateData runs writeControls to
 * copy them back. The picture changes as a pending Keep, Set or Clear state that only
 * writeControls applies. A save runs CheckInput, then SaveData, which fills the search codes and
 * calls the base save. Inside that save, BeforeSave rechecks the type and the code on the save's
 * connection and moves the loans to a changed code. The loan counters come from a separate query
 * and are only shown.
 */
#include "uReaderDataEdit.h"

#include "uAppSession.h"
#include "uDMData.h"
#include "uFindReaderSort.h"
#include "uMessages.h"
#include "uMsgSeam.h"
#include "uPublic.h"
#include "uReaderRules.h"
#include "uSearchText.h"
#include "uVXForms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Every column the editor reads and writes: the loan counters and the last loan date are the
// desks' and stay out, so a loan made meanwhile is neither overwritten nor a conflict.
const QString kEditSelect = QStringLiteral(
    "SELECT Id, Code, Name, Sax, SortCode, RegDate, CardId, BornDate, Department, Addr, TelDay, TelNight, HandTel, "
    "E_mail, Remarks, Isstop, DepoSum, Photo, PhotoBmp, Py, Wb, Wbh FROM Readerinfo");

} // namespace

TFrmReaderDataEdit::TFrmReaderDataEdit(QWidget* parent) : TFrmBaseDataEdit(parent)
{
    setObjectName(QStringLiteral("FrmReaderDataEdit"));
    setWindowTitle(QStringLiteral("读者信息"));
    HelpTopic = THelpTopic::Readers;
    // Editable text box with the shared key handler; every data box except the combos, date and
    // check box is made here.
    auto box = [this](QWidget* owner, const char* name) {
        auto* e = new QLineEdit(owner);
        e->setObjectName(QString::fromLatin1(name));
        AttachKeyHandler(e);
        return e;
    };
    // Counter box: read-only, with no focus and no key handler, so tabbing and Enter pass over it.
    auto counter = [this](QWidget* owner, const char* name) {
        auto* e = new QLineEdit(owner);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        e->setAlignment(Qt::AlignRight);
        return e;
    };
    auto label = [](QWidget* owner, const char* text) { return new QLabel(QString::fromUtf8(text), owner); };

    // The reader.
    auto* group1 = new QGroupBox(Panel1);
    auto* g1 = new QGridLayout(group1);
    EditCode = box(group1, "EditCode");
    EditName = box(group1, "EditName");
    EditSax = new QComboBox(group1);
    EditSax->setObjectName(QStringLiteral("EditSax"));
    EditSax->addItems({QStringLiteral("男"), QStringLiteral("女")});
    AttachKeyHandler(EditSax);
    EditSort = box(group1, "EditSort");
    SpeedButton1 = NewToolButton(group1, "SpeedButton1", QStringLiteral("..."), QStringLiteral("点击按钮或按+/F5键选择设定数据"));
    SpeedButton1->setFocusPolicy(Qt::NoFocus);
    CmbDept = new QComboBox(group1);
    CmbDept->setObjectName(QStringLiteral("CmbDept"));
    CmbDept->setEditable(true);
    AttachKeyHandler(CmbDept);
    DBDateTimeEditEh1 = new QDateEdit(group1);
    DBDateTimeEditEh1->setObjectName(QStringLiteral("DBDateTimeEditEh1"));
    DBDateTimeEditEh1->setCalendarPopup(true);
    DBDateTimeEditEh1->setDisplayFormat(kDateFormat);
    AttachKeyHandler(DBDateTimeEditEh1);
    DBEdit8 = box(group1, "DBEdit8");
    DBEdit9 = box(group1, "DBEdit9");
    auto* sortRow = new QHBoxLayout;
    sortRow->setSpacing(2);
    sortRow->addWidget(EditSort);
    sortRow->addWidget(SpeedButton1);
    g1->addWidget(label(group1, "读者编号:"), 0, 0);
    g1->addWidget(EditCode, 0, 1);
    g1->addWidget(label(group1, "读者姓名:"), 0, 2);
    g1->addWidget(EditName, 0, 3);
    g1->addWidget(label(group1, "性  别:"), 1, 0);
    g1->addWidget(EditSax, 1, 1);
    g1->addWidget(label(group1, "读者类别:"), 1, 2);
    g1->addLayout(sortRow, 1, 3);
    g1->addWidget(label(group1, "部  门:"), 2, 0);
    g1->addWidget(CmbDept, 2, 1);
    g1->addWidget(label(group1, "登记日期:"), 2, 2);
    g1->addWidget(DBDateTimeEditEh1, 2, 3);
    g1->addWidget(label(group1, "身份证号:"), 3, 0);
    g1->addWidget(DBEdit8, 3, 1);
    g1->addWidget(label(group1, "出生年月:"), 3, 2);
    g1->addWidget(DBEdit9, 3, 3);

    // The contacts.
    auto* group2 = new QGroupBox(Panel1);
    auto* g2 = new QGridLayout(group2);
    EditTelday = box(group2, "EditTelday");
    DBEdit1 = box(group2, "DBEdit1");
    DBEdit4 = box(group2, "DBEdit4");
    DBEdit6 = box(group2, "DBEdit6");
    DBEdit7 = box(group2, "DBEdit7");
    DBEdit3 = box(group2, "DBEdit3");
    EditDeposum = box(group2, "EditDeposum");
    EditDeposum->setAlignment(Qt::AlignRight);
    ChkStop = new QCheckBox(QStringLiteral("停用否"), group2);
    ChkStop->setObjectName(QStringLiteral("ChkStop"));
    AttachKeyHandler(ChkStop);
    g2->addWidget(label(group2, "电话(日):"), 0, 0);
    g2->addWidget(EditTelday, 0, 1);
    g2->addWidget(label(group2, "电话(夜):"), 0, 2);
    g2->addWidget(DBEdit1, 0, 3);
    g2->addWidget(label(group2, "手  机:"), 1, 0);
    g2->addWidget(DBEdit4, 1, 1);
    g2->addWidget(label(group2, "E_mail:"), 1, 2);
    g2->addWidget(DBEdit6, 1, 3);
    g2->addWidget(label(group2, "地址:"), 2, 0);
    g2->addWidget(DBEdit7, 2, 1, 1, 3);
    g2->addWidget(label(group2, "押金:"), 3, 0);
    g2->addWidget(EditDeposum, 3, 1);
    g2->addWidget(ChkStop, 3, 3);
    g2->addWidget(label(group2, "备注:"), 4, 0);
    g2->addWidget(DBEdit3, 4, 1, 1, 3);

    // The loans, shown only.
    auto* group3 = new QGroupBox(Panel1);
    auto* g3 = new QGridLayout(group3);
    EditBookQty = counter(group3, "EditBookQty");
    EditTimes = counter(group3, "EditTimes");
    EditOverdue = counter(group3, "EditOverdue");
    EditBookQty1 = counter(group3, "EditBookQty1");
    EditTimes1 = counter(group3, "EditTimes1");
    EditOverdue1 = counter(group3, "EditOverdue1");
    const std::pair<const char*, QLineEdit*> counters[] = {
        {"未还本数(图书):", EditBookQty},  {"借书次数(图书):", EditTimes},  {"超期次数(图书):", EditOverdue},
        {"未还本数(期刊):", EditBookQty1}, {"借书次数(期刊):", EditTimes1}, {"超期次数(期刊):", EditOverdue1}};
    // Lays the six counters in three rows: books in columns 0–1, journals in 2–3. For example, i =
    // 4 goes to row 4 % 3 = 1 with its label in column (4 / 3) * 2 = 2 and its box in column 3.
    for (int i = 0; i < 6; ++i) {
        g3->addWidget(label(group3, counters[i].first), i % 3, (i / 3) * 2);
        g3->addWidget(counters[i].second, i % 3, (i / 3) * 2 + 1);
    }

    // The picture.
    auto* photoPanel = new QFrame(Panel1);
    photoPanel->setObjectName(QStringLiteral("PhotoPanel"));
    auto* pv = new QVBoxLayout(photoPanel);
    Image1 = new QLabel(photoPanel);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(120, 150);
    Image1->setFrameShape(QFrame::Box);
    Image1->setAlignment(Qt::AlignCenter);
    SBtIn = NewToolButton(photoPanel, "SBtIn", QStringLiteral("连接相片"));
    SpeedButton2 = NewToolButton(photoPanel, "SpeedButton2", QStringLiteral("取消"));
    auto* photoButtons = new QHBoxLayout;
    photoButtons->addWidget(SBtIn);
    photoButtons->addWidget(SpeedButton2);
    pv->addWidget(Image1, 0, Qt::AlignHCenter);
    pv->addLayout(photoButtons);
    pv->addStretch();

    auto* grid = new QGridLayout(Panel1);
    grid->addWidget(group1, 0, 0);
    grid->addWidget(photoPanel, 0, 1, 2, 1);
    grid->addWidget(group2, 1, 0);
    grid->addWidget(group3, 2, 0, 1, 2);

    QWidget* order[] = {EditCode, EditName, EditSax, EditSort, CmbDept, DBDateTimeEditEh1, DBEdit8, DBEdit9,
                        EditTelday, DBEdit1, DBEdit4, DBEdit6, DBEdit7, EditDeposum, ChkStop, DBEdit3,
                        BtSaveAdd, BtSaveExit, BtCancelExit};
    // Chains each widget to the next: 19 widgets give 18 setTabOrder calls. SpeedButton1 has no
    // focus, and the picture buttons stay outside the chain.
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
    // After AttachKeyHandler: these filters see the keys first.
    for (QWidget* w : {static_cast<QWidget*>(EditCode), static_cast<QWidget*>(EditSort), static_cast<QWidget*>(DBEdit3)})
        w->installEventFilter(this);

    ConnectGuarded(SpeedButton1, &QToolButton::clicked, &TFrmReaderDataEdit::SpeedButton1Click);
    ConnectGuarded(SBtIn, &QToolButton::clicked, &TFrmReaderDataEdit::SBtInClick);
    ConnectGuarded(SpeedButton2, &QToolButton::clicked, &TFrmReaderDataEdit::SpeedButton2Click);

    AdoqEdit->SetSQL(kEditSelect);
    // Updates find the row by Id, so a save that changes Code still reaches it.
    AdoqEdit->SetUpdateTable(QStringLiteral("Readerinfo"), QStringLiteral("Id"));
    // Only what this dialog writes must still be as read: a desk may have lent meanwhile.
    AdoqEdit->SetUpdateMode(upWhereChanged);
    // Only a null field, meaning a whole-row change such as opening or inserting, reloads the
    // boxes. A single field's change is ignored, so typed text is not overwritten.
    DSEdit->OnDataChange = [this](TDataSource*, TField* field) {
        if (!field)
            loadControls();
    };
    DSEdit->OnUpdateData = [this](TDataSource*) { writeControls(); };
}

void TFrmReaderDataEdit::loadControls()
{
    // Nothing to show while the query is closed.
    if (!AdoqEdit->Active())
        return;
    auto field = [this](const char* name) { return AdoqEdit->FieldByName(QString::fromLatin1(name)); };
    const bool adding = AdoqEdit->State() == dsInsert;
    // A new reader (also after "保存增加") is registered on the business date and not stopped.
    if (adding) {
        field("RegDate")->SetAsDate(AppBusinessDay());
        field("Isstop")->SetAsBoolean(false);
    }
    // Empty when adding, so CodeTaken excludes no code; OldCode starts from the same value.
    m_readCode = adding ? QString() : field("Code")->AsString();
    OldCode = m_readCode;
    auto text = [&](const char* name) { return field(name)->AsString(); };
    for (const auto& [column, box] : textBoxes())
        box->setText(text(column));
    EditSax->setCurrentIndex(text("Sax") == QStringLiteral("女") ? 1 : 0);
    CmbDept->setCurrentText(text("Department"));
    const QDate reg = field("RegDate")->AsDate();
    // A reader without a registration date keeps none unless one is chosen.
    m_noRegDate = !reg.isValid();
    DBDateTimeEditEh1->setDate(reg.isValid() ? reg : AppSession().businessDate);
    EditDeposum->setText(text("DepoSum"));
    ChkStop->setChecked(field("Isstop")->AsBoolean());
    // Each load drops any pending picture choice; the preview shows the stored PhotoBmp bytes.
    m_photo = TPhoto::Keep;
    m_photoBytes.clear();
    PhotoPath.clear();
    showPicture(field("PhotoBmp")->AsBytes());

    // The counters as the desks keep them, read beside the row.
    QLineEdit* boxes[] = {EditBookQty, EditTimes, EditOverdue, EditBookQty1, EditTimes1, EditOverdue1};
    for (QLineEdit* b : boxes)
        b->setText(QStringLiteral("0"));
    // kEditSelect leaves the counters out, so an existing reader's counters come from their own
    // query by Id. A new reader, or a row that is not found, shows zeros.
    if (!adding) {
        auto q = Db().exec(QStringLiteral("SELECT BookQty, Times, Overdue, BookQty1, Times1, Overdue1 FROM Readerinfo WHERE Id = ?"),
                           {field("Id")->AsVariant()});
        if (q.next())
            for (int i = 0; i < 6; ++i)
                boxes[i]->setText(QString::number(q.value(i).toInt()));
    }
}

void TFrmReaderDataEdit::writeControls()
{
    auto field = [this](const char* name) { return AdoqEdit->FieldByName(QString::fromLatin1(name)); };
    // Values are trimmed, and an empty one clears the field instead of storing an empty string.
    auto put = [&](const char* name, const QString& value) {
        const QString v = value.trimmed();
        if (v.isEmpty())
            field(name)->Clear();
        else
            field(name)->SetAsString(v);
    };
    for (const auto& [column, box] : textBoxes())
        put(column, box->text());
    put("Sax", EditSax->currentText());
    put("Department", CmbDept->currentText());
    // Writes the date when the row had one, or when the operator moved it off the business date
    // shown as a placeholder.
    if (!m_noRegDate || DBDateTimeEditEh1->date() != AppSession().businessDate)
        field("RegDate")->SetAsDate(DBDateTimeEditEh1->date());
    // Not a number: refused by its field, with the field's message (naming the box: FormShow).
    field("DepoSum")->SetText(EditDeposum->text().trimmed());
    field("Isstop")->SetAsBoolean(ChkStop->isChecked());
    // Keep leaves both picture columns untouched, so they are neither written nor checked. Set
    // stores the bytes and their path; Clear empties both.
    switch (m_photo) {
    case TPhoto::Keep: break;
    case TPhoto::Set:
        field("PhotoBmp")->SetAsBytes(m_photoBytes);
        field("Photo")->SetAsString(PhotoPath);
        break;
    case TPhoto::Clear:
        field("PhotoBmp")->Clear();
        field("Photo")->Clear();
        break;
    }
}

QList<std::pair<const char*, QLineEdit*>> TFrmReaderDataEdit::textBoxes() const
{
    // The single list of plain text boxes and their columns, shared by loadControls, writeControls
    // and ColumnBoxes; a new text box added here reaches all three.
    return {{"Code", EditCode},    {"Name", EditName},     {"SortCode", EditSort}, {"CardId", DBEdit8},
            {"BornDate", DBEdit9}, {"TelDay", EditTelday}, {"TelNight", DBEdit1},  {"HandTel", DBEdit4},
            {"E_mail", DBEdit6},   {"Addr", DBEdit7},      {"Remarks", DBEdit3}};
}

QList<TFrmBaseD::TColumnBox> TFrmReaderDataEdit::ColumnBoxes() const
{
    const QString table = QStringLiteral("Readerinfo");
    QList<TColumnBox> boxes;
    for (const auto& [column, box] : textBoxes())
        boxes.append({box, table, QString::fromLatin1(column)});
    // The non-text boxes with a column. The date edit and the stop check box are not listed.
    boxes.append({EditSax, table, QStringLiteral("Sax")});
    boxes.append({CmbDept, table, QStringLiteral("Department")});
    boxes.append({EditDeposum, table, QStringLiteral("DepoSum")});
    return boxes;
}

void TFrmReaderDataEdit::showPicture(const QByteArray& bytes)
{
    QPixmap pm;
    // An empty or undecodable picture leaves the frame blank instead of failing.
    if (bytes.isEmpty() || !pm.loadFromData(bytes)) {
        Image1->clear();
        return;
    }
    // Fits the picture into the 120×150 label, keeping its proportions.
    Image1->setPixmap(pm.scaled(Image1->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void TFrmReaderDataEdit::FormShow()
{
    // The department list first: the row's department is put into it.
    CmbDept->clear();
    auto q = Db().exec(QStringLiteral("SELECT Code FROM Readerdept ORDER BY Code"));
    while (q.next())
        CmbDept->addItem(q.value(0).toString());
    // Starts blank, so no leftover department shows before the row's own is put in.
    CmbDept->setCurrentText(QString());
    TFrmBaseDataEdit::FormShow();
    // A field's message names the box as the operator reads it, not the column. Set once the
    // row is open: a label set later would reload the boxes over what was typed.
    if (AdoqEdit->Active())
        AdoqEdit->FieldByName(QStringLiteral("DepoSum"))->SetDisplayLabel(QStringLiteral("押金"));
    EditCode->setFocus();
}

bool TFrmReaderDataEdit::FormEventFilter(QObject* watched, QEvent* event)
{
    if (watched == EditCode) {
        // Entering the code box keeps its text for EditCodeExit to restore; only the operator
        // leaving the box triggers the check.
        if (event->type() == QEvent::FocusIn)
            EditCodeEnter();
        else if (IsOperatorFocusOut(event))
            EditCodeExit();
    } else if (watched == EditSort) {
        if (IsOperatorFocusOut(event))
            EditSortExit();
        else if (event->type() == QEvent::KeyPress && (IsPlainKey(static_cast<QKeyEvent*>(event), Qt::Key_F5) ||
                                                       IsPlainKey(static_cast<QKeyEvent*>(event), Qt::Key_Plus))) {
            // F5 or plus opens the type picker and is consumed, so no '+' is typed into the box.
            SpeedButton1Click();
            return true;
        }
    } else if (watched == DBEdit3 && event->type() == QEvent::KeyPress && IsPlainEnter(static_cast<QKeyEvent*>(event))) {
        // Enter in the remarks, the last data box, moves to 保存增加 instead of running the key
        // handler.
        BtSaveAdd->setFocus();
        return true;
    }
    return TFrmBaseDataEdit::FormEventFilter(watched, event);
}

void TFrmReaderDataEdit::EditCodeEnter()
{
    OldCode = EditCode->text().trimmed();
}

void TFrmReaderDataEdit::EditCodeExit()
{
    const QString code = EditCode->text().trimmed();
    // An empty code, or no open row, is left for CheckInput to handle.
    if (code.isEmpty() || !RowOpen())
        return;
    const bool adding = AdoqEdit->State() == dsInsert;
    // When editing, the row's code as read is excluded, so keeping one's own code is not a clash.
    if (!TReaderRules::CodeTaken(Db(), code, adding ? QString() : m_readCode))
        return;
    ShowInfo(TReaderRules::CodeTakenMessage);
    // An added reader's box is emptied. An edited reader gets back the text the box held when it
    // was entered, which may differ from the code read if the operator changed it twice.
    EditCode->setText(adding ? QString() : OldCode);
}

void TFrmReaderDataEdit::EditSortExit()
{
    const QString type = EditSort->text().trimmed();
    if (type.isEmpty() || TReaderRules::TypeExists(Db(), type))
        return;
    ShowInfo(TReaderRules::NoTypeMessage);
    EditSort->clear();
}

void TFrmReaderDataEdit::SpeedButton1Click()
{
    QString chosen;
    {
        // The picker lives in its own scope and is destroyed before focus returns to the type box.
        TFrmFindReaderSort picker(this);
        picker.exec();
        chosen = picker.ResultCode;
    }
    // A cancelled or empty pick leaves the typed type as it was.
    if (chosen.isEmpty())
        return;
    EditSort->setText(chosen);
    EditSort->setFocus();
}

void TFrmReaderDataEdit::SBtInClick()
{
    TFileRequest request(TFileKind::Photo);
    request.caption = QStringLiteral("查找相片");
    request.filter = QStringLiteral("图片文件 (*.bmp *.jpg *.jpeg *.png *.gif);;所有文件 (*)");
    const QString path = MsgSeam().openFileName(request);
    if (path.isEmpty())
        return;
    if (const int width = TSearchText::Width(QStringLiteral("Readerinfo"), QStringLiteral("Photo"));
        width > 0 && path.toUcs4().size() > width) {
        ShowInfo(PhotoPathTooLong(width));
        return;
    }
    QFile file(path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    // A file that cannot be opened, is empty, or does not decode as an image is refused, and the
    // pending picture stays as it was.
    if (bytes.isEmpty() || QImage::fromData(bytes).isNull()) {
        ShowInfo(PhotoUnreadable);
        return;
    }
    // Only marks the picture as pending; the row changes when writeControls runs at save.
    m_photo = TPhoto::Set;
    m_photoBytes = bytes;
    PhotoPath = path;
    showPicture(bytes);
}

QString TFrmReaderDataEdit::PhotoPathTooLong(int width)
{
    return QStringLiteral("相片文件的路径超过%1个字符,不能连接!请把相片放到路径较短的文件夹中再连接。").arg(width);
}

void TFrmReaderDataEdit::SpeedButton2Click()
{
    // Marks the picture for removal at save; until then the stored picture stays in the row.
    m_photo = TPhoto::Clear;
    m_photoBytes.clear();
    PhotoPath.clear();
    Image1->clear();
}

bool TFrmReaderDataEdit::CheckInput()
{
    // Checked in order, so the first empty box among code, name and type gets the message and the
    // focus.
    const std::pair<QLineEdit*, QString> required[] = {{EditCode, EditCode->text()}, {EditName, EditName->text()},
                                                       {EditSort, EditSort->text()}};
    for (const auto& [box, text] : required)
        if (text.trimmed().isEmpty()) {
            ShowInfo(TReaderRules::RequiredMessage);
            box->setFocus();
            return false;
        }
    // The type must exist before the code is checked. BeforeSave rechecks both inside the save.
    if (!TReaderRules::TypeExists(Db(), EditSort->text())) {
        ShowInfo(TReaderRules::NoTypeMessage);
        EditSort->setFocus();
        return false;
    }
    const bool adding = AdoqEdit->State() == dsInsert;
    if (TReaderRules::CodeTaken(Db(), EditCode->text(), adding ? QString() : m_readCode)) {
        ShowInfo(TReaderRules::CodeTakenMessage);
        EditCode->setFocus();
        return false;
    }
    return true;
}

void TFrmReaderDataEdit::SaveData()
{
    // The name's search codes are set before the base save writes the row.
    PutSearchCodes(EditName->text());
    TFrmBaseDataEdit::SaveData();
    LastSavedCode = AdoqEdit->FieldByName(QStringLiteral("Code"))->AsString();
    // Points to the saved code, so a later save excludes it as the row's own. The photo state
    // returns to Keep, so the picture is not written again.
    m_readCode = LastSavedCode;
    m_photo = TPhoto::Keep;
}

void TFrmReaderDataEdit::BeforeSave()
{
    const QString code = AdoqEdit->FieldByName(QStringLiteral("Code"))->AsString();
    const bool adding = AdoqEdit->State() == dsInsert;
    // The checks run on the save's own connection, so their locks and reads belong to the save.
    TDbConnection& db = *AdoqEdit->Connection();
    // The type stays until the save ends: a delete of it waits and then finds this reader, and
    // one that came first is seen here.
    if (!TReaderRules::HoldType(db, AdoqEdit->FieldByName(QStringLiteral("SortCode"))->AsString()))
        RefuseSave(TReaderRules::NoTypeMessage);
    // Locks the edited reader by the code as read; an added reader has nothing to lock yet.
    if (!adding)
        TReaderRules::LockReader(db, m_readCode);
    // Another workstation may have taken the code since the check.
    if (TReaderRules::CodeTaken(db, code, adding ? QString() : m_readCode))
        RefuseSave(TReaderRules::CodeTakenMessage);
    // m_readCode still holds the code as read, since SaveData updates it only after the base save,
    // so the loans move from that code to the new one.
    if (!adding)
        TReaderRules::MoveLoans(db, m_readCode, code);
}
