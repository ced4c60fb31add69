#include "uBaseDataEdit.h"

#include "uDMData.h"
#include "uMessages.h"
#include "uPubRoutines.h"
#include "uPublic.h"
#include "uVXColors.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <optional>
#include <utility>

namespace {
// "SELECT <*|columns> FROM <table>" with nothing more: the statement the base may narrow.
// Returns the statement without a trailing ';', or an empty string for any other statement.
QString plainTableSelect(const QString& sql)
{
    static const QRegularExpression re(
        QStringLiteral("^\\s*SELECT\\s+(\\*|[A-Za-z_][A-Za-z0-9_]*(?:\\s*,\\s*[A-Za-z_][A-Za-z0-9_]*)*)"
                       "\\s+FROM\\s+([A-Za-z_][A-Za-z0-9_]*)\\s*;?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(sql);
    if (!m.hasMatch())
        return {};
    return QStringLiteral("SELECT %1 FROM %2").arg(m.captured(1), m.captured(2));
}
} // namespace

TFrmBaseDataEdit::TFrmBaseDataEdit(QWidget* parent)
    : TFrmBaseD(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                            | Qt::WindowCloseButtonHint)
    , m_edit(std::make_unique<TSqlDataSet>(&Db()))
    , m_source(std::make_unique<TDataSource>(m_edit.get()))
    , m_temp(std::make_unique<TSqlDataSet>(&Db()))
{
    setObjectName(QStringLiteral("FrmBaseDataEdit"));
    setEnterMovesOn(true);
    AdoqEdit = m_edit.get();
    AdoqEdit->SetName(QStringLiteral("AdoqEdit"));
    // A row another workstation changed since it was read is not overwritten.
    AdoqEdit->SetUpdateMode(upWhereAll);
    DSEdit = m_source.get();
    Adoqtemp = m_temp.get();
    Adoqtemp->SetName(QStringLiteral("Adoqtemp"));

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);

    auto makeButton = [this](const QString& name, const QString& text, const QString& hint) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setToolTip(hint);
        // Enter on a button with the focus presses it; Enter elsewhere never presses a default
        // button (setEnterMovesOn).
        b->setAutoDefault(true);
        return b;
    };
    BtSaveAdd = makeButton(QStringLiteral("BtSaveAdd"), QStringLiteral("保存增加(&A)"), QStringLiteral("保存操作并新增一条记录"));
    BtSaveExit = makeButton(QStringLiteral("BtSaveExit"), QStringLiteral("保存退出(&S)"), QStringLiteral("保存操作并退出"));
    BtCancelExit = makeButton(QStringLiteral("BtCancelExit"), QStringLiteral("取消退出(&E)"), QStringLiteral("取消操作并退出"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtSaveAdd);
    buttons->addWidget(BtSaveExit);
    buttons->addWidget(BtCancelExit);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Panel1, 1);
    layout->addLayout(buttons);

    setCancelButton(BtCancelExit);
    ConnectGuarded(BtSaveAdd, &QPushButton::clicked, &TFrmBaseDataEdit::BtSaveAddClick);
    ConnectGuarded(BtSaveExit, &QPushButton::clicked, &TFrmBaseDataEdit::BtSaveExitClick);
    ConnectGuarded(BtCancelExit, &QPushButton::clicked, &TFrmBaseDataEdit::BtCancelExitClick);
}

TFrmBaseDataEdit::~TFrmBaseDataEdit()
{
    // The descendant is gone: its handlers on DSEdit must not run any more.
    m_source->SetDataSet(nullptr);
    try {
        closeEdit();
    } catch (...) {
    }
}

void TFrmBaseDataEdit::InitForm()
{
    TFrmBaseD::InitForm();
    SetWindowColour(this, clEditBlue);
    SetWindowColour(Panel1, clEditBlue);
}

void TFrmBaseDataEdit::FormShow()
{
    TFrmBaseD::FormShow();
    BtSaveAdd->setEnabled(true);
    BtSaveExit->setEnabled(true);
    try {
        openRow();
    } catch (const EAbort&) {
        // A silent refusal of a descendant: the dialog stays as far as it got.
    } catch (const EDbError& e) {
        refuseRow(e.message(), true);
    } catch (const EDatabaseError& e) {
        refuseRow(e.message(), true);
    }
}

void TFrmBaseDataEdit::showEvent(QShowEvent* event)
{
    try {
        TFrmBaseD::showEvent(event);
    } catch (const EDbError& e) {
        refuseRow(e.message(), true);
    } catch (const EDatabaseError& e) {
        refuseRow(e.message(), true);
    }
}

void TFrmBaseDataEdit::openRow()
{
    // A narrowed statement read for an earlier show is not read again.
    if (m_sqlReplaced)
        closeEdit();
    const bool adding = AddMode == 1;
    // The key column goes into a statement: a plain name from the program's code only.
    if (!adding && !IsSqlIdentifier(KeyField))
        DatabaseError(QStringLiteral("“%1”不是有效的列名").arg(KeyField), AdoqEdit);

    if (!AdoqEdit->Active()) {
        const QString plain = AdoqEdit->Params().isEmpty() ? plainTableSelect(AdoqEdit->SQL()) : QString();
        if (!plain.isEmpty()) {
            // Only the rows the dialog needs: none for adding, the key's for editing.
            m_givenSql = AdoqEdit->SQL();
            m_givenParams = AdoqEdit->Params();
            m_sqlReplaced = true;
            if (adding)
                AdoqEdit->SetSQL(plain + QStringLiteral(" WHERE 1 = 0"));
            else
                AdoqEdit->SetSQL(plain + QStringLiteral(" WHERE %1 = ?").arg(KeyField), {KeyValue});
        }
        AdoqEdit->Open();
    } else {
        // Opened by the descendant, or still open from an earlier show: nothing half-edited.
        AdoqEdit->Cancel();
    }

    if (adding) {
        AdoqEdit->Append();
        return;
    }
    // The key's row: an exact match first, else one that differs in letter case only; never
    // another row.
    const bool found = AdoqEdit->Locate(KeyField, KeyValue)
                       || AdoqEdit->Locate(KeyField, KeyValue, loCaseInsensitive);
    if (!found) {
        refuseRow(QStringLiteral("该记录已被其他用户删除！"), false);
        return;
    }
    AdoqEdit->Edit();
}

void TFrmBaseDataEdit::refuseRow(const QString& message, bool error)
{
    // Nothing can be saved; the operator is told once the show is over, then the dialog closes.
    BtSaveAdd->setEnabled(false);
    BtSaveExit->setEnabled(false);
    QMetaObject::invokeMethod(
        this,
        [this, message, error] {
            if (error)
                ShowError(message);
            else
                ShowInfo(message);
            reject();
        },
        Qt::QueuedConnection);
}

bool TFrmBaseDataEdit::RowOpen() const
{
    return AdoqEdit->Active() && (AdoqEdit->State() == dsInsert || AdoqEdit->State() == dsEdit);
}

void TFrmBaseDataEdit::PutSearchCodes(const QString& name)
{
    const QString text = name.trimmed();
    if (text.isEmpty() || !RowOpen())
        return;
    QString py, wbh, wb;
    GetPyWbCodes(text, py, wbh, wb);
    AdoqEdit->FieldByName(QStringLiteral("Py"))->SetAsString(py);
    AdoqEdit->FieldByName(QStringLiteral("Wbh"))->SetAsString(wbh);
    AdoqEdit->FieldByName(QStringLiteral("Wb"))->SetAsString(wb);
}

bool TFrmBaseDataEdit::CheckInput()
{
    return true;
}

void TFrmBaseDataEdit::BeforeSave()
{
}

void TFrmBaseDataEdit::RefuseSave(const QString& message)
{
    m_saveRefusal = message;
    Abort();
}

bool TFrmBaseDataEdit::takeInput()
{
    // Text the database cannot store, or its column cannot take, is refused naming its box,
    // before any field takes it.
    if (!CheckInputText(this) || !CheckColumnWidths())
        return false;
    // A value its field cannot take is refused like input CheckInput refuses.
    try {
        if (RowOpen())
            AdoqEdit->UpdateRecord();
    } catch (const EDatabaseError& e) {
        ShowInfo(e.message());
        return false;
    }
    return true;
}

void TFrmBaseDataEdit::SaveData()
{
    if (!takeInput() || !CheckInput())
        Abort();

    bool saved = false;
    m_saveRefusal.clear();
    std::optional<EDbError> failure;   // what made the save fail, for the message and the log
    if (RowOpen()) {
        TDbConnection* conn = AdoqEdit->Connection();
        // The buffer forgets the post again when the transaction is rolled back.
        AdoqEdit->BeginPostLog();
        try {
            if (!conn)
                throw EDbError(QStringLiteral("database is not open"));
            if (!conn->isOpen()) {
                QString error;
                if (!conn->open(conn->params(), &error))
                    throw EDbError(error);
            }
            TTransaction transaction(*conn);
            BeforeSave();
            AdoqEdit->Post();
            transaction.commit();
            saved = true;
        } catch (const EDbError& e) {
            // The transaction has been rolled back (TTransaction); so is the buffer below. The
            // engine's error may name a cause the operator can act on.
            failure = e;
        } catch (const std::exception& e) {
            // EDatabaseError, an abort of BeforeSave, any other error: rolled back the same way.
            failure = EDbError(QString::fromUtf8(e.what()));
        }
        if (!saved) {
            try {
                AdoqEdit->RollbackPostLog();
            } catch (const std::exception&) {
            }
        } else {
            AdoqEdit->EndPostLog();
        }
    }
    if (!saved) {
        if (!m_saveRefusal.isEmpty())
            ShowInfo(std::exchange(m_saveRefusal, QString()));
        else
            ShowSaveFailed(failure.value_or(EDbError(QStringLiteral("no row to save"))));
        Abort();
    }
}

namespace {
// The first control of `panel` that takes the focus by Tab.
QWidget* firstInput(QWidget* panel)
{
    QWidget* w = panel;
    for (int guard = 0; guard < 1000; ++guard) {
        w = w->nextInFocusChain();
        if (!w || w == panel)
            return nullptr;
        if (panel->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(panel))
            return w;
    }
    return nullptr;
}
} // namespace

void TFrmBaseDataEdit::BtSaveAddClick()
{
    // The fields hold the input before a descendant's SaveData derives columns from them.
    if (!takeInput())
        return;
    try {
        SaveData();
        AddMode = 1;
        AdoqEdit->Append();
    } catch (const EAbort&) {
        return;
    } catch (const EDatabaseError& e) {
        ShowError(e.message());
        return;
    }
    if (QWidget* w = firstInput(Panel1))
        w->setFocus(Qt::OtherFocusReason);
}

void TFrmBaseDataEdit::BtSaveExitClick()
{
    if (!takeInput())
        return;
    try {
        SaveData();
    } catch (const EAbort&) {
        return;
    }
    accept();
}

void TFrmBaseDataEdit::BtCancelExitClick()
{
    if (AdoqEdit->Active())
        AdoqEdit->Cancel();
    reject();
}

void TFrmBaseDataEdit::done(int result)
{
    FormClose();
    TFrmBaseD::done(result);
}

void TFrmBaseDataEdit::FormClose()
{
    try {
        closeEdit();
    } catch (const std::exception&) {
        // Closing never fails for the operator.
    }
}

void TFrmBaseDataEdit::closeEdit()
{
    if (AdoqEdit->Active()) {
        AdoqEdit->Cancel();
        AdoqEdit->Close();
    }
    if (Adoqtemp->Active())
        Adoqtemp->Close();
    if (m_sqlReplaced) {
        AdoqEdit->SetSQL(m_givenSql, m_givenParams);
        m_sqlReplaced = false;
    }
}
