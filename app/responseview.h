#pragma once

#include "core/exchange.h"

#include <QWidget>

class HexDumpModel;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTableView;

// The response half of an exchange, as the request window shows it: the status line (or the
// failure), the headers both ways as they went over the wire, and the body: text in its charset
// (JSON indented), an image as a picture, anything else as hex; "Save Body…" writes its bytes.
class ResponseView : public QWidget
{
    Q_OBJECT
public:
    // The most characters of a text body shown (the saved body is whole).
    static constexpr qsizetype kTextLimit = 256 * 1024;

    explicit ResponseView(QWidget *parent = nullptr);

    // The exchange to show; null for a row whose response was not recorded.
    void setExchange(const Exchange *exchange);
    const QByteArray &body() const { return m_body; }

    // Writes the body's bytes to the file; false with *error set when it cannot.
    bool saveBody(const QString &fileName, QString *error) const;

    QLabel *StatusLine = nullptr;
    QLabel *BodyNote = nullptr;
    QPlainTextEdit *HeadersView = nullptr;
    QStackedWidget *BodyPages = nullptr;
    QPlainTextEdit *TextBody = nullptr;
    QLabel *ImageBody = nullptr;
    QTableView *HexBody = nullptr;
    QPushButton *SaveBodyButton = nullptr;

    // How a body is shown: its text (decoded in the charset of its Content-Type, JSON indented),
    // or empty when it is not text.
    static QString bodyText(const QByteArray &body, const QByteArray &contentType, bool *isText);
    // The status line, or what became of a request that got none.
    static QString statusLine(const Exchange &exchange);

private:
    void chooseAndSave();

    QByteArray m_body;
    HexDumpModel *m_hexModel = nullptr;
};
