#pragma once

// Report expressions: 'text' (a quote doubled inside), numbers, fields (Field or DataSet.Field),
// + - * /, text + number, comparisons, AND, OR, NOT, IF(c, a, b), the aggregates SUM, COUNT,
// MAX, MIN and AVERAGE over the records of a master band, and the registered functions.
// No widgets: the report engine, the grid printer and tests share it.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

struct TRptValue {
    enum Kind { Integer, Float, Text, Boolean, Error };
    Kind kind = Text;
    qint64 i = 0;
    double f = 0;
    QString s;                     // the text, or the error's message
    bool b = false;

    static TRptValue integer(qint64 v) { TRptValue r; r.kind = Integer; r.i = v; return r; }
    static TRptValue real(double v) { TRptValue r; r.kind = Float; r.f = v; return r; }
    static TRptValue text(const QString& v) { TRptValue r; r.kind = Text; r.s = v; return r; }
    static TRptValue boolean(bool v) { TRptValue r; r.kind = Boolean; r.b = v; return r; }
    static TRptValue error(const QString& why) { TRptValue r; r.kind = Error; r.s = why; return r; }
    static TRptValue fromVariant(const QVariant& v);

    bool isNumber() const { return kind == Integer || kind == Float; }
    double number() const { return kind == Integer ? double(i) : f; }
    // As a report prints it: numbers plainly (or with a number mask), Booleans "True"/"False",
    // errors as their message.
    QString toText(const QString& mask = {}) const;
};

// Where an expression finds its fields and the page it is on.
class TRptContext {
public:
    virtual ~TRptContext() = default;
    // The value of a field (dataSet empty: any dataset of the report); false when there is none.
    virtual bool FieldValue(const QString& dataSet, const QString& field, QVariant* value) const = 0;
    // An aggregate over a field (field empty: COUNT()) answered by a context that holds the rows
    // it runs over, as the grid printer does; false leaves it to the values the master band fed.
    virtual bool AggregateValue(const QString& function, const QString& field, TRptValue* value) const
    {
        (void)function;
        (void)field;
        (void)value;
        return false;
    }

    // The page state the page functions read.
    int page = 1;             // the report's page number, from 1
    int pageCount = 1;        // the counted total of a two-pass run; 1 without one
    int spanCount = 0;        // span pages after the first
    int currentSpan = 0;      // from 0
    int pageInSpan = 0;       // page number within the current span; 0 when not counted
    bool hasMaster = false;
};

// The width of a text in display columns: a Chinese character takes two, as in code page 936.
int TextColumns(const QString& s);

using TRptFunction = std::function<TRptValue(const QList<TRptValue>& args, const TRptContext& ctx)>;

struct TRptFunctionInfo {
    QString name;
    QString description;
    QString vendor;
    QString arguments;        // a category digit, then N (number) or S (text) per argument
    TRptFunction function;
};

// Registers a function unless one of that name is registered; the name matches in any case.
void RegisterReportFunction(const TRptFunction& function, const QString& name, const QString& description,
                            const QString& vendor, const QString& arguments);
// The registered functions, the program's own 31 included (they register on first use).
const QList<TRptFunctionInfo>& ReportFunctions();
const TRptFunctionInfo* FindReportFunction(const QString& name);

class TRptExpr {
public:
    TRptExpr();
    ~TRptExpr();
    TRptExpr(TRptExpr&&) noexcept;
    TRptExpr& operator=(TRptExpr&&) noexcept;

    // Parses; false with the reason in Error() when the text is no expression.
    bool Parse(const QString& text);
    const QString& Text() const { return m_text; }
    const QString& Error() const { return m_error; }
    // It uses PAGECOUNT, so its report needs a counting run first.
    bool UsesPageCount() const;
    bool HasAggregates() const;

    TRptValue Evaluate(const TRptContext& ctx) const;
    // The master band printed a record: the aggregates take it in.
    void UpdateAggregates(const TRptContext& ctx);
    void ResetAggregates();

    struct Node;

private:
    QString m_text;
    QString m_error;
    std::unique_ptr<Node> m_root;
    QList<Node*> m_aggregates;
};

// A text as an expression that gives it back: quoted, a quote inside doubled. Texts from data
// or typing enter expressions this way, never pasted in.
QString QuotedReportText(const QString& text);

// Parses and evaluates once; a text that is no expression gives an error result.
TRptValue EvaluateReportExpr(const QString& text, const TRptContext& ctx);

// A context without fields, for expressions of constants and page functions.
class TRptNoFields : public TRptContext {
public:
    bool FieldValue(const QString&, const QString&, QVariant*) const override { return false; }
};
