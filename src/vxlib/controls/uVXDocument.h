#pragma once

// A word-processing document written to its file as it is made: paragraphs and table rows in
// order, each gone to the file once it is added, so that writing a list of any length holds no
// more than a row. The grids export to Word through one (the Word writer registers the kind in
// TVXTools) and keep it, as a word processor keeps its open document: the next writing continues
// the document written so far.

#include <QString>
#include <QStringList>

class TVXDocumentWriter {
public:
    virtual ~TVXDocumentWriter() = default;

    // Starts writing the whole document to fileName: what was written before, then what is
    // added now. False with the cause in *cause (when given) when the file cannot be made.
    virtual bool Open(const QString& fileName, QString* cause) = 0;
    // A paragraph. False once anything of this writing could not be written (the rest may be
    // left out: the writing fails at Commit).
    virtual bool AddParagraph(const QString& text) = 0;
    // A row of cells; it joins the table that ends the document when that table has as many
    // columns, as rows converted one after another join in a word processor. False as for
    // AddParagraph.
    virtual bool AddTableRow(const QStringList& cells) = 0;
    // Ends the file and lets it take fileName's place; the document is kept, with what this
    // writing added, for the next one. False with the cause in *cause (when given): the old
    // file stays as it was, and so does the document kept.
    virtual bool Commit(QString* cause) = 0;
    // Gives up this writing: the old file stays, and the document kept is what it was before.
    virtual void Cancel() = 0;
};
