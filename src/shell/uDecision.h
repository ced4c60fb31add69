#pragma once

// What a rule has to say. Rules show nothing themselves: a refusal, a warning, a question or
// the notice of what was done comes back from the rule as a decision, and the window shows it
// through the message routines (SayDecision) and, for a question, calls the rule again with the
// answer. Tests read the decision instead of a message box.

#include <QString>

struct TDecision {
    enum TKind {
        None,       // nothing to say
        Notice,     // what was done ("罚款成功!")
        Warning,    // the act goes on, and the librarian must know why it is unusual
        Refusal,    // the act was refused; nothing changed
        Question,   // the act waits for the librarian's answer
    };

    TKind kind = None;
    QString text;

    // A question: its caption and buttons (Yes and No, or OK and Cancel), what Enter answers,
    // and what each answer does: the consent the rule is called again with, one of the rule's
    // own; 0 ends the act as the rule's result says, with nothing done.
    QString caption;
    bool okCancel = false;
    bool defaultYes = true;
    unsigned onYes = 0;
    unsigned onNo = 0;

    bool is(TKind k) const { return kind == k; }
    bool isNone() const { return kind == None; }

    static TDecision said(TKind kind, const QString& text)
    {
        TDecision d;
        d.kind = kind;
        d.text = text;
        return d;
    }
    static TDecision notice(const QString& text) { return said(Notice, text); }
    static TDecision warning(const QString& text) { return said(Warning, text); }
    static TDecision refusal(const QString& text) { return said(Refusal, text); }
    // A question with Yes and No (OK and Cancel when `okCancel`); Yes (OK) gives `onYes`, No
    // (Cancel) ends the act.
    static TDecision question(const QString& text, const QString& caption, unsigned onYes, bool okCancel = false)
    {
        TDecision d = said(Question, text);
        d.caption = caption;
        d.okCancel = okCancel;
        d.onYes = onYes;
        return d;
    }
};

// The outcome of a rule's act: whether it was done, and what the window says about it.
struct TOutcome {
    bool done = false;
    TDecision decision;

    explicit operator bool() const { return done; }
    static TOutcome ok(const TDecision& said = {}) { return {true, said}; }
    static TOutcome refused(const QString& text) { return {false, TDecision::refusal(text)}; }
};
