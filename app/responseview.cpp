/*
 * Shows the response half of one recorded exchange. The constructor builds a status label, a
 * vertical splitter with the headers above a stack of three body pages (text, a scrollable image,
 * a hex table) and a save button, then calls setExchange(nullptr) so the view starts in its empty
 * state. setExchange copies the body into m_body, fills the status and header text and picks one
 * body page: the image page when a non-text image/ type decodes, the text page when bodyText
 * classes the type as text, else the hex page. saveBody and chooseAndSave write m_body, so a save
 * is whole even where the text page is cut at kTextLimit.
 */
#include "app/responseview.h"

#include "app/requestmodels.h"
#include "common/windowmodal.h"
#include "core/charsets.h"
#include "core/requestbody.h"

#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QJsonDocument>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The values are the stacked widget's page indexes. The constructor inserts the pages in this same
// order, so each insertWidget index equals the count already inserted and the enum matches the
// stack.
enum Page { TextPage, ImagePage, HexPage };

// Gives one "name: value" line per header, each ended by a newline, with names and values read as
// UTF-8; an empty list gives an empty string.
QString headerLines(const QList<HttpHeader> &headers)
{
    QString text;
    for (const HttpHeader &h : headers)
        text += QString::fromUtf8(h.name) + QStringLiteral(": ") + QString::fromUtf8(h.value) + QLatin1Char('\n');
    return text;
}

// A read-only text in the fixed font, unwrapped, as the headers and a text body are shown.
QPlainTextEdit *fixedTextView(const QString &name, const QString &accessibleName, QWidget *parent)
{
    auto *view = new QPlainTextEdit(parent);
    view->setObjectName(name);
    view->setReadOnly(true);
    view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    view->setAccessibleName(accessibleName);
    return view;
}

} // namespace

ResponseView::ResponseView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ResponseView"));
    auto *layout = new QVBoxLayout(this);
    StatusLine = new QLabel(this);
    StatusLine->setObjectName(QStringLiteral("StatusLine"));
    StatusLine->setTextFormat(Qt::PlainText);
    StatusLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    StatusLine->setWordWrap(true);
    BodyNote = new QLabel(this);
    BodyNote->setObjectName(QStringLiteral("BodyNote"));
    BodyNote->setTextFormat(Qt::PlainText);
    BodyNote->setWordWrap(true);

    HeadersView = fixedTextView(QStringLiteral("HeadersView"), tr("Headers"), this);

    BodyPages = new QStackedWidget(this);
    TextBody = fixedTextView(QStringLiteral("TextBody"), tr("Response body"), BodyPages);
    ImageBody = new QLabel(BodyPages);
    ImageBody->setObjectName(QStringLiteral("ImageBody"));
    ImageBody->setAlignment(Qt::AlignCenter);
    auto *imageScroll = new QScrollArea(BodyPages);
    imageScroll->setWidget(ImageBody);
    imageScroll->setWidgetResizable(true);
    HexBody = new QTableView(BodyPages);
    HexBody->setObjectName(QStringLiteral("HexBody"));
    HexBody->verticalHeader()->hide();
    HexBody->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    HexBody->verticalHeader()->setDefaultSectionSize(HexBody->fontMetrics().height() + 4);
    HexBody->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The model is a child of this view and lives as long as it; setExchange hands it the bytes
    // only when the hex page is chosen.
    m_hexModel = new HexDumpModel(this);
    HexBody->setModel(m_hexModel);
    BodyPages->insertWidget(TextPage, TextBody);
    BodyPages->insertWidget(ImagePage, imageScroll);
    BodyPages->insertWidget(HexPage, HexBody);

    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(HeadersView);
    split->addWidget(BodyPages);
    // Only the body pane gets a stretch factor, so extra height goes to the body rather than the
    // headers.
    split->setStretchFactor(1, 2);

    SaveBodyButton = new QPushButton(tr("Save Body…"), this);
    SaveBodyButton->setObjectName(QStringLiteral("SaveBodyButton"));
    connect(SaveBodyButton, &QPushButton::clicked, this, &ResponseView::chooseAndSave);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(BodyNote, 1);
    buttons->addWidget(SaveBodyButton);

    layout->addWidget(StatusLine);
    layout->addWidget(split, 1);
    layout->addLayout(buttons);
    // Starts as a row with no recorded response: status text set, panes cleared, Save disabled.
    setExchange(nullptr);
}

// A received response wins over every other state; without one, canceled is checked before an
// error, and an error before finished. Example: version "HTTP/1.1", status 302, text "Found", a
// redirect and a remote address give "HTTP/1.1 302 Found → <redirect>  (from <address>)"; an empty
// version is shown as "HTTP".
QString ResponseView::statusLine(const Exchange &e)
{
    if (e.response.received) {
        QString line = QString::fromUtf8(e.response.httpVersion.isEmpty() ? QByteArray("HTTP") : e.response.httpVersion)
                       + QLatin1Char(' ') + QString::number(e.response.status);
        if (!e.response.statusText.isEmpty())
            line += QLatin1Char(' ') + QString::fromUtf8(e.response.statusText);
        if (!e.response.redirectUrl.isEmpty())
            line += QStringLiteral(" → ") + QString::fromUtf8(e.response.redirectUrl);
        if (!e.response.remoteAddress.isEmpty())
            line += QStringLiteral("  (from %1)").arg(QString::fromUtf8(e.response.remoteAddress));
        return line;
    }
    if (e.canceled)
        return tr("Canceled before a response came.");
    if (!e.error.isEmpty())
        return tr("Failed: %1").arg(e.error);
    return e.finished ? tr("No response was recorded.") : tr("Waiting for the response…");
}

// Sets *isText before any return, so the caller can always read it. JSON that parses is written
// out again indented; QJsonObject keeps its keys sorted, so the key order shown can differ from
// the bytes. JSON that does not parse falls through to charset decoding like other text.
QString ResponseView::bodyText(const QByteArray &body, const QByteArray &contentType, bool *isText)
{
    const QByteArray type = contentMediaType(contentType);
    const bool json = type == "application/json" || type.endsWith("+json");
    const bool text = json || type.startsWith("text/") || type.endsWith("+xml") || type == "application/xml"
                      || type == "application/javascript" || type == "application/x-www-form-urlencoded";
    *isText = text;
    if (!text)
        return {};
    if (json) {
        const QJsonDocument doc = QJsonDocument::fromJson(body);
        if (!doc.isNull())
            return QString::fromUtf8(doc.toJson(QJsonDocument::Indented));
    }
    // With no charset in the type UTF-8 is used; if decodeWithCharset gives no value, the bytes
    // are read as UTF-8 all the same.
    const QString charset = bodyCharset(contentType);
    if (const std::optional<QString> decoded = decodeWithCharset(body, charset.isEmpty() ? QStringLiteral("UTF-8") : charset))
        return *decoded;
    return QString::fromUtf8(body);
}

void ResponseView::setExchange(const Exchange *e)
{
    // The body is kept here rather than read from the exchange later, so a save uses the bytes
    // shown.
    m_body = e ? e->response.body : QByteArray();
    // Save is enabled only for an exchange whose body is known and not empty.
    SaveBodyButton->setEnabled(e && e->response.bodyKnown && !m_body.isEmpty());
    if (!e) {
        StatusLine->setText(tr("No response was recorded for this row."));
        HeadersView->clear();
        TextBody->clear();
        BodyNote->clear();
        m_hexModel->setBytes({});
        BodyPages->setCurrentIndex(TextPage);
        return;
    }
    StatusLine->setText(statusLine(*e));
    QString headers = tr("Request headers, as sent:") + QLatin1Char('\n') + headerLines(e->requestHeaders);
    if (e->response.received)
        headers += QLatin1Char('\n') + tr("Response headers, as received:") + QLatin1Char('\n') + headerLines(e->response.headers);
    HeadersView->setPlainText(headers);

    QString note = e->response.bodyNote;
    // For a WebSocket exchange the message count replaces the body note. A message counts as cut
    // when its kept data size differs from its recorded size; example: 5 messages with 2 cut give
    // "5 message(s); …" followed by "2 of them kept only in part…".
    if (e->kind == ExchangeKind::WebSocket) {
        note = tr("%n message(s); the HAR file holds them.", nullptr, int(e->messages.size()));
        const auto cut = std::count_if(e->messages.cbegin(), e->messages.cend(),
                                       [](const WebSocketMessage &m) { return m.data.size() != m.size; });
        if (cut > 0)
            note += QLatin1Char(' ')
                    + tr("%n of them kept only in part or by their size, past a limit (BodyLimit, RecordingLimit).",
                         nullptr, int(cut));
    }
    BodyNote->setText(note);
    bool isText = false;
    const QString text = bodyText(m_body, e->response.mimeType, &isText);
    // Decoding is tried only for a non-text image/ type; bytes that do not decode leave a null
    // image, and with isText false the body goes to the hex page.
    const QImage image = isText || !e->response.mimeType.startsWith("image/") ? QImage() : QImage::fromData(m_body);
    if (!image.isNull()) {
        ImageBody->setPixmap(QPixmap::fromImage(image));
        BodyPages->setCurrentIndex(ImagePage);
    } else if (isText) {
        // The cut counts QString units of the decoded text, not bytes. Example: 300,000 characters
        // show the first 262,144, and the note is prefixed to say Save Body… writes all of it.
        TextBody->setPlainText(text.size() > kTextLimit ? text.left(kTextLimit) : text);
        if (text.size() > kTextLimit)
            BodyNote->setText(tr("The first %1 characters are shown; Save Body… writes all of it. ").arg(kTextLimit) + note);
        BodyPages->setCurrentIndex(TextPage);
    } else {
        m_hexModel->setBytes(m_body);
        BodyPages->setCurrentIndex(HexPage);
    }
}

// QSaveFile writes to a temporary file and replaces the target only on commit, so any failed step
// leaves an existing file as it was. A short write counts as a failure, and error may be null when
// the caller wants only the result.
bool ResponseView::saveBody(const QString &fileName, QString *error) const
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(m_body) != m_body.size() || !file.commit()) {
        if (error)
            *error = tr("Cannot save the body to %1: %2").arg(fileName, file.errorString());
        return false;
    }
    return true;
}

// The dialog is non-native and window-modal; a cancel or an empty selection saves nothing, and a
// failed save is reported in a warning box over the same window.
void ResponseView::chooseAndSave()
{
    QFileDialog dialog(window(), tr("Save Body"));
    dialog.setObjectName(QStringLiteral("SaveBodyDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    makeWindowModal(&dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    QString error;
    if (!saveBody(dialog.selectedFiles().first(), &error)) {
        QMessageBox box(QMessageBox::Warning, tr("Save Body"), error, QMessageBox::Ok, window());
        makeWindowModal(&box);
        box.exec();
    }
}
