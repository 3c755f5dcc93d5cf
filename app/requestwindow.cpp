/*
 * Builds the Request window: labels for the record's facts, and tabs that show the body raw, as
 * form fields, as a hex dump, and the response. setRequest fills every label and the raw and hex
 * views at once, but only marks the form fields stale. ensureForm parses them through showForm
 * when the Form tab is shown, when the charset changes while it is shown, when a value is copied,
 * or when formModel is asked for. The copy actions put text, and where known the exact bytes, on
 * the clipboard.
 */
#include "app/requestwindow.h"

#include "core/requestbody.h"
#include "app/requestmodels.h"
#include "app/responseview.h"
#include "core/ansitext.h"
#include "core/charsets.h"

#include <QClipboard>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

QLabel *valueLabel(QWidget *parent, const char *name)
{
    // Each label's text can be selected with the mouse and is shown as plain text, so an address
    // or body holding markup is never rendered as rich text.
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->setTextFormat(Qt::PlainText);
    return l;
}

QTableView *tableView(QWidget *parent, const char *name)
{
    auto *v = new QTableView(parent);
    v->setObjectName(QString::fromLatin1(name));
    v->verticalHeader()->hide();
    // Fixed row heights: the view never measures its rows, however many there are.
    v->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    v->verticalHeader()->setDefaultSectionSize(v->fontMetrics().height() + 4);
    v->setWordWrap(false);
    // One whole row is selected at a time and cells cannot be edited, so the current row is the
    // value that Copy Value takes.
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return v;
}

// text/plain ends each field with a line break and leaves the line breaks of a value as they are,
// so a line without "=" belongs to a value above it: the body's lines are not all fields.
bool hasLineWithoutEquals(const QByteArray &body)
{
    // Walks the body line by line, dropping a trailing \r so CRLF bodies behave the same. Example:
    // "a=1\r\nline two\r\nb=2" returns true at "line two", while "a=1\n\nb=2" returns false
    // because empty lines are skipped.
    qsizetype at = 0;
    while (at < body.size()) {
        qsizetype end = body.indexOf('\n', at);
        if (end < 0)
            end = body.size();
        QByteArrayView line = QByteArrayView(body).sliced(at, end - at);
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty() && !line.contains('='))
            return true;
        at = end + 1;
    }
    return false;
}

void placeOnClipboard(const QString &text, const QByteArray *bytes)
{
    // The clipboard takes ownership of mime. The text form serves plain pasting; the octet-stream
    // form keeps the exact bytes that the text may not carry.
    auto *mime = new QMimeData;
    mime->setText(text);
    if (bytes)
        mime->setData(QStringLiteral("application/octet-stream"), *bytes);
    QGuiApplication::clipboard()->setMimeData(mime);
}

} // namespace

// With Qt::Window the widget is a top-level window of its own, though its parent still owns it.
TRequestWindow::TRequestWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("RequestWindow"));
    setWindowTitle(tr("Request"));
    resize(720, 560);

    auto *layout = new QVBoxLayout(this);
    auto *facts = new QFormLayout;
    MethodLabel = valueLabel(this, "MethodLabel");
    AddressLabel = valueLabel(this, "AddressLabel");
    AddressLabel->setWordWrap(true);
    ContentTypeLabel = valueLabel(this, "ContentTypeLabel");
    TimeLabel = valueLabel(this, "TimeLabel");
    WindowLabel = valueLabel(this, "WindowLabel");
    FrameLabel = valueLabel(this, "FrameLabel");
    CertaintyLabel = valueLabel(this, "CertaintyLabel");
    CertaintyLabel->setWordWrap(true);
    SourceLabel = valueLabel(this, "SourceLabel");
    SourceLabel->setWordWrap(true);
    LoadLabel = valueLabel(this, "LoadLabel");
    LoadLabel->setWordWrap(true);
    facts->addRow(tr("Method:"), MethodLabel);
    facts->addRow(tr("Address:"), AddressLabel);
    facts->addRow(tr("Content-Type:"), ContentTypeLabel);
    facts->addRow(tr("Time:"), TimeLabel);
    facts->addRow(tr("Window:"), WindowLabel);
    facts->addRow(tr("Frame:"), FrameLabel);
    facts->addRow(tr("Certainty:"), CertaintyLabel);
    facts->addRow(tr("Body from:"), SourceLabel);
    facts->addRow(tr("Load:"), LoadLabel);
    layout->addLayout(facts);

    BodyTabs = new QTabWidget(this);
    BodyTabs->setObjectName(QStringLiteral("BodyTabs"));
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);

    auto *raw = new QWidget(BodyTabs);
    auto *rawLayout = new QVBoxLayout(raw);
    RawNote = valueLabel(raw, "RawNote");
    RawView = new QPlainTextEdit(raw);
    RawView->setObjectName(QStringLiteral("RawView"));
    RawView->setReadOnly(true);
    RawView->setFont(fixed);
    RawView->setLineWrapMode(QPlainTextEdit::NoWrap);
    rawLayout->addWidget(RawNote);
    rawLayout->addWidget(RawView, 1);
    BodyTabs->addTab(raw, tr("Raw"));

    auto *form = new QWidget(BodyTabs);
    auto *formLayout = new QVBoxLayout(form);
    FormNote = valueLabel(form, "FormNote");
    FormNote->setWordWrap(true);
    FormCharsetBox = new QComboBox(form);
    FormCharsetBox->setObjectName(QStringLiteral("FormCharsetBox"));
    FormCharsetBox->addItems(encodingNames());
    FormCharsetBox->setMaxVisibleItems(20);
    auto *charsetLabel = new QLabel(tr("&Charset:"), form);
    charsetLabel->setBuddy(FormCharsetBox);
    auto *charsetRow = new QHBoxLayout;
    charsetRow->addWidget(charsetLabel);
    charsetRow->addWidget(FormCharsetBox);
    charsetRow->addStretch(1);
    FormView = tableView(form, "FormView");
    m_formModel = new FormFieldModel(this);
    FormView->setModel(m_formModel);
    FormView->horizontalHeader()->setStretchLastSection(false);
    CopyValueButton = new QPushButton(tr("Copy Value"), form);
    CopyValueButton->setObjectName(QStringLiteral("CopyValueButton"));
    auto *formButtons = new QHBoxLayout;
    formButtons->addStretch(1);
    formButtons->addWidget(CopyValueButton);
    formLayout->addLayout(charsetRow);
    formLayout->addWidget(FormNote);
    formLayout->addWidget(FormView, 1);
    formLayout->addLayout(formButtons);
    // insertTab puts the Form tab at kFormTab, the index that the currentChanged handler and the
    // charset handler compare against.
    BodyTabs->insertTab(kFormTab, form, tr("Form"));
    connect(BodyTabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == kFormTab)
            ensureForm();
    });
    // A new charset makes the parsed fields stale. They are parsed again now only when the Form
    // tab is showing, otherwise when it is next shown.
    connect(FormCharsetBox, &QComboBox::currentIndexChanged, this, [this] {
        m_formStale = true;
        if (BodyTabs->currentIndex() == kFormTab)
            ensureForm();
    });
    connect(FormView, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        // A click in the model's copy column copies that row's value.
        if (index.column() == m_formModel->copyColumn())
            copyFormValue(index.row());
    });
    connect(CopyValueButton, &QPushButton::clicked, this, [this] {
        // With no current row, row() is -1, which copyFormValue ignores.
        copyFormValue(FormView->currentIndex().row());
    });

    HexView = tableView(BodyTabs, "HexView");
    HexView->setFont(fixed);
    HexView->verticalHeader()->setDefaultSectionSize(QFontMetrics(fixed).height() + 4);
    m_hexModel = new HexDumpModel(this);
    HexView->setModel(m_hexModel);
    const QFontMetrics hexMetrics(fixed);
    // Each hex column gets room for one space on either side, plus 8 pixels.
    const int pad = 2 * hexMetrics.horizontalAdvance(QLatin1Char(' ')) + 8;
    HexView->setColumnWidth(HexDumpModel::OffsetColumn, hexMetrics.horizontalAdvance(QStringLiteral("00000000")) + pad);
    // n bytes per line take two digits each with one space between them, so 3n - 1 characters; for
    // n = 16 that is 47.
    HexView->setColumnWidth(HexDumpModel::HexColumn,
                            hexMetrics.horizontalAdvance(QString(HexDumpModel::kBytesPerLine * 3 - 1, QLatin1Char('0'))) + pad);
    HexView->horizontalHeader()->setStretchLastSection(true);
    BodyTabs->addTab(HexView, tr("Hex"));
    Response = new ResponseView(BodyTabs);
    BodyTabs->addTab(Response, tr("Response"));
    layout->addWidget(BodyTabs, 1);

    auto *buttons = new QHBoxLayout;
    CopyBodyButton = new QPushButton(tr("Copy Body"), this);
    CopyBodyButton->setObjectName(QStringLiteral("CopyBodyButton"));
    CloseButton = new QPushButton(tr("Close"), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    buttons->addWidget(CopyBodyButton);
    buttons->addStretch(1);
    buttons->addWidget(CloseButton);
    layout->addLayout(buttons);
    connect(CopyBodyButton, &QPushButton::clicked, this, &TRequestWindow::copyBody);
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);
    // Escape and Ctrl+W close the window, as the Close button does.
    for (const QKeySequence &key : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)})
        connect(new QShortcut(key, this), &QShortcut::activated, this, &QWidget::close);
}

void TRequestWindow::setRequest(const RequestRecord &request, const QByteArray &address)
{
    m_request = request;
    const QByteArray &body = request.body;
    const QLocale c = QLocale::c();

    setWindowTitle(tr("Request: %1").arg(fromAnsi(address)));
    MethodLabel->setText(request.method.isEmpty() ? tr("(none)") : QString::fromLatin1(request.method));
    AddressLabel->setText(fromAnsi(address));
    ContentTypeLabel->setText(request.contentType.isEmpty() ? tr("(none)")
                                                            : QString::fromLatin1(request.contentType));
    TimeLabel->setText(request.recorded.isValid()
                           ? request.recorded.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz 'UTC'"))
                           : tr("(unknown)"));
    WindowLabel->setText(request.window == RequestWindow::Unknown ? tr("(unknown)") : windowName(request.window));
    FrameLabel->setText(request.frame == RequestFrame::Unknown ? tr("(unknown)") : frameName(request.frame));
    CertaintyLabel->setText(request.doubt.isEmpty() ? tr("certain") : tr("uncertain: %1").arg(request.doubt));
    // "(no body)" is shown only when there is neither a body nor a known source; a recorded source
    // with an empty body still names the source.
    QString source = request.body.isEmpty() && request.source == BodySource::None ? tr("(no body)")
                                                                                 : bodySourceText(request.source);
    if (request.boundaryRemade)
        source += QLatin1Char('\n') + remadeBoundaryNote();
    SourceLabel->setText(source);
    // The engine tells how the page's own loads end, never a frame's.
    if (!request.failure.isEmpty())
        LoadLabel->setText(failureText(request.failure));
    else if (request.frame == RequestFrame::Frame)
        LoadLabel->setText(tr("(not known for a frame)"));
    else
        LoadLabel->setText(tr("(no failure seen)"));

    // The raw view holds at most kRawLimit bytes, while the hex view always gets the whole body.
    // Example: a body one byte over kRawLimit is cut to its first kRawLimit bytes, and the note
    // gives kRawLimit / 1024 KB and the full byte count.
    if (body.size() > kRawLimit) {
        RawNote->setText(tr("(first %1 KB of %2 bytes shown; Hex shows all)")
                             .arg(kRawLimit / 1024)
                             .arg(c.toString(body.size())));
        RawView->setPlainText(readableBytes(body.first(kRawLimit)));
    } else {
        RawNote->setText(body.isEmpty() ? tr("(no body)") : tr("%1 bytes").arg(c.toString(body.size())));
        RawView->setPlainText(readableBytes(body));
    }
    // The fields are read in the charset the body was sent in: the form's, else the one its
    // Content-Type names; UTF-8 when neither is known.
    m_sentCharset = request.form.charset.isEmpty() ? bodyCharset(bodyContentType(request)) : request.form.charset;
    const QString charset = m_sentCharset.isEmpty() ? QStringLiteral("UTF-8") : m_sentCharset;
    // A charset the box does not list is added at the top, so it can be selected.
    if (FormCharsetBox->findText(charset) < 0)
        FormCharsetBox->insertItem(0, charset);
    {
        // Signals are blocked so that setting the box does not fire the charset handler and parse
        // early; the stale flag set below covers it.
        const QSignalBlocker quiet(FormCharsetBox);
        FormCharsetBox->setCurrentIndex(FormCharsetBox->findText(charset));
    }
    FormCharsetBox->setEnabled(isFormMediaType(contentMediaType(bodyContentType(request))) && !body.isEmpty());
    // The fields are read when the Form view is first shown: a large body costs nothing until then.
    m_formStale = true;
    // When the Form tab is already showing, no currentChanged will fire, so the fields are parsed
    // here.
    if (BodyTabs->currentIndex() == kFormTab)
        ensureForm();
    m_hexModel->setBytes(body);
    CopyBodyButton->setEnabled(!body.isEmpty());
}

FormFieldModel *TRequestWindow::formModel()
{
    ensureForm();
    return m_formModel;
}

void TRequestWindow::ensureForm()
{
    // The flag is cleared before parsing, so a second call without a new request or charset does
    // nothing.
    if (m_formStale) {
        m_formStale = false;
        showForm();
    }
}

void TRequestWindow::showForm()
{
    const QByteArray &body = m_request.body;
    const QByteArray contentType = bodyContentType(m_request);
    const QByteArray media = contentMediaType(contentType);
    const QString charset = FormCharsetBox->currentText();
    // What the note says of the charset: the one chosen, and the one sent where they differ.
    QString decodedAs = charset;
    // Example: UTF-8 chosen for a body sent in windows-1252 reads "UTF-8 (sent in windows-1252)".
    if (m_sentCharset.isEmpty())
        decodedAs += QLatin1Char(' ') + tr("(the charset was not recorded)");
    else if (m_sentCharset != charset)
        decodedAs += QLatin1Char(' ') + tr("(sent in %1)").arg(m_sentCharset);
    if (body.isEmpty()) {
        m_formModel->clear();
        FormNote->setText(tr("No body."));
    } else if (media == "application/x-www-form-urlencoded") {
        m_formModel->setFields(parseUrlEncoded(body, charset));
        FormNote->setText(tr("%n field(s), decoded as %1.", nullptr, m_formModel->rowCount()).arg(decodedAs));
    } else if (media == "text/plain") {
        m_formModel->setFields(parseTextPlain(body, charset));
        QString note = tr("%n field(s), decoded as %1.", nullptr, m_formModel->rowCount()).arg(decodedAs);
        if (hasLineWithoutEquals(body))
            note += QLatin1Char(' ') + tr("Some values hold line breaks, which also end fields in this form body: the split into fields is a guess.");
        FormNote->setText(note);
    } else if (media == "multipart/form-data") {
        // The boundary comes from the Content-Type's boundary parameter. When parsed.complete is
        // false, the parts after a cut or malformed point are missing, and the note says so.
        const MultipartBody parsed = parseMultipart(body, contentTypeParameter(contentType, "boundary"));
        m_formModel->setParts(parsed.parts, charset);
        QString note = tr("%n part(s), text decoded as %1.", nullptr, m_formModel->rowCount()).arg(decodedAs);
        if (!parsed.complete)
            note += QLatin1Char(' ') + tr("The body is cut short or malformed after these parts.");
        FormNote->setText(note);
    } else {
        m_formModel->clear();
        FormNote->setText(tr("Not a form body."));
    }
    // With no rows, Copy Value is disabled and no current row is set.
    CopyValueButton->setEnabled(m_formModel->rowCount() > 0);
    if (m_formModel->rowCount() > 0)
        FormView->setCurrentIndex(m_formModel->index(0, 0));
    // Columns sized from the header and the first rows only.
    FormView->horizontalHeader()->setResizeContentsPrecision(50);
    FormView->resizeColumnsToContents();
}

void TRequestWindow::copyBody() const
{
    // The text form takes each byte as one Latin-1 character, so every byte maps to a character;
    // the octet-stream form holds the body unchanged.
    placeOnClipboard(QString::fromLatin1(m_request.body), &m_request.body);
}

void TRequestWindow::copyFormValue(int row)
{
    // Parses first, so a copy made while the form is stale takes the value under the current
    // charset.
    ensureForm();
    // A row out of range, including -1 for no current row, does nothing.
    if (row < 0 || row >= m_formModel->rowCount())
        return;
    const FormFieldModel::Value v = m_formModel->value(row);
    // Only a value that has bytes also puts the octet-stream form on the clipboard.
    placeOnClipboard(v.text, v.hasBytes ? &v.bytes : nullptr);
}

void TRequestWindow::setExchange(const Exchange *exchange)
{
    Response->setExchange(exchange);
}
