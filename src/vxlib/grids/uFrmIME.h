#pragma once

// The pinyin/wubi input form: the operator types search codes and picks a name from the first
// twenty rows whose code column begins with the typed text; the pick is left in IMEResult().
// Which list and which code column depend on the lookup key and the input code mode of the
// library settings (uBase.h); without settings the form lists nothing.

#include "udlgBase.h"

#include <QStringList>

#include <memory>

class TDataSource;
class TDbConnection;
class TField;
class TSqlDataSet;
class TVXDBGrid;
class TVXEdit;

// The value picked in the input form; empty when nothing was picked.
QString& IMEResult();

// The lookup keys the input form knows.
const QStringList& ImeLookupKeys();

// The statement of one lookup: the first twenty names whose code column (by `mode`) begins with
// the one bound pattern; the connection it runs on through `useSysConnection`. Empty for an
// unknown key.
struct TImeStatement {
    QString sql;
    bool useSysConnection = false;
};
TImeStatement ImeStatement(const QString& key, int mode, const TDbConnection& connection);

class TFrmIME : public TFrmDlgBase {
    Q_OBJECT
public:
    explicit TFrmIME(QWidget* parent = nullptr);
    ~TFrmIME() override;

    QString Key;             // one of ImeLookupKeys()
    TField* Field = nullptr; // stored only
    QString ResultColumn;    // the first column of the last list

    TVXEdit* EdtIME;
    TVXDBGrid* dbgrid;
    TSqlDataSet* QryIME() const { return m_query.get(); }
    TDataSource* dsIME() const { return m_source.get(); }
    TVXPanel* PnlBottom;

    // Lists the rows for the typed text.
    void EdtIMEChange();
    // Picks the current row's first column (nothing when the list is empty) and closes.
    void dbgridDblClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool FormKeyDown(QKeyEvent* event) override;

private:
    std::unique_ptr<TSqlDataSet> m_query;
    std::unique_ptr<TDataSource> m_source;
};

// Opens the input form for `key` (nothing for another key), reusing an open one, with the
// edit set to `startText`; shows it modally and returns IMEResult().
QString ShowIMEInput(const QString& key, TField* field, const QString& startText);
