// The request window on hand-made records: particulars, the Raw, Form and Hex views, the copy
// buttons, and a 20 MB body that must not stall the event loop.
#include "core/requestbody.h"
#include "app/requestmodels.h"
#include "app/requestwindow.h"
#include "core/utctime.h"
#include "support/apptestsupport.h"
#include "support/sanitizer.h"
#include "webview/formencoder.h"

#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

// Registers RequestRecord as a metatype, so formFieldsInTheirCharset_data can put whole records in
// a column.
Q_DECLARE_METATYPE(RequestRecord)

namespace {

// Builds a POST from the main window with a fixed recorded time, which urlEncodedRecord checks in
// the time label. Frame, source, doubt and failure keep their default values.
RequestRecord post(const QByteArray &body, const QByteArray &contentType)
{
    RequestRecord r;
    r.method = "POST";
    r.body = body;
    r.contentType = contentType;
    r.recorded = utcDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 678));
    r.window = RequestWindow::Main;
    return r;
}

// Returns the display text of one cell, which is what the views show.
QString cell(QAbstractItemModel *m, int row, int col) { return m->index(row, col).data().toString(); }

// Reads the system clipboard again on each call, so a check sees what the last action put there.
const QMimeData *clipboard() { return QGuiApplication::clipboard()->mimeData(); }

} // namespace

// Registers LoadFailure and RequestFrame so they can be columns in the data tables.
Q_DECLARE_METATYPE(LoadFailure)
Q_DECLARE_METATYPE(RequestFrame)

class TstRequestWindow : public QObject
{
    Q_OBJECT
    std::unique_ptr<TRequestWindow> w;

private slots:
    // Runs before every test: a new window, shown and exposed, so that visualRect, clicks and
    // focus work and no state carries over from the previous test.
    void init()
    {
        w = std::make_unique<TRequestWindow>();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    }
    // Runs after every test and destroys the window.
    void cleanup() { w.reset(); }

    void urlEncodedRecord()
    {
        // The body is all ASCII, so the Raw view shows it unchanged. Its "%00" decodes to a real
        // zero byte in the blob field.
        const QByteArray body("a=1+2&n%C3%A9=%E2%82%AC&blob=x%00y");
        RequestRecord r = post(body, "application/x-www-form-urlencoded");
        r.window = RequestWindow::External;
        r.doubt = QStringLiteral("The page changed the form after it was sent.");
        w->setRequest(r, "http://form.test/send?x=1");

        QCOMPARE(w->MethodLabel->text(), QStringLiteral("POST"));
        QCOMPARE(w->AddressLabel->text(), QStringLiteral("http://form.test/send?x=1"));
        QCOMPARE(w->ContentTypeLabel->text(), QStringLiteral("application/x-www-form-urlencoded"));
        QCOMPARE(w->TimeLabel->text(), QStringLiteral("2026-01-02 03:04:05.678 UTC"));
        QCOMPARE(w->WindowLabel->text(), QStringLiteral("external"));
        QCOMPARE(w->FrameLabel->text(), QStringLiteral("top-level"));
        // The doubt text makes the record uncertain, and the label shows that text after
        // "uncertain: ".
        QCOMPARE(w->CertaintyLabel->text(), QStringLiteral("uncertain: The page changed the form after it was sent."));
        QCOMPARE(w->SourceLabel->text(), QStringLiteral("(none)"));
        QCOMPARE(w->RawView->toPlainText(), QString::fromLatin1(body));
        QVERIFY(w->RawView->isReadOnly());
        QCOMPARE(w->BodyTabs->count(), 4); // Raw, Form, Hex and Response

        FormFieldModel *form = w->formModel();
        QCOMPARE(form->rowCount(), 3);
        QCOMPARE(form->columnCount(), 3);
        QCOMPARE(cell(form, 0, 0), QStringLiteral("a"));
        QCOMPARE(cell(form, 0, 1), QStringLiteral("1 2"));
        QCOMPARE(cell(form, 1, 0), QStringLiteral("n\u00e9"));
        QCOMPARE(cell(form, 1, 1), QStringLiteral("\u20ac"));
        QCOMPARE(cell(form, 2, 1), QStringLiteral("x\u2400y"));
        // The record has no charset of its own and its Content-Type names none, so the form is
        // read as UTF-8. The note says the charset was not recorded.
        QCOMPARE(w->FormNote->text(), QStringLiteral("3 field(s), decoded as UTF-8 (the charset was not recorded)."));

        // The "Copy" cell of a row copies its value, the zero byte included.
        w->BodyTabs->setCurrentIndex(1);
        // The Form tab is made current first so the table is laid out. An empty rect here would
        // mean the Copy column cannot be clicked.
        const QRect copyCell = w->FormView->visualRect(form->index(2, form->copyColumn()));
        QVERIFY(!copyCell.isEmpty());
        QTest::mouseClick(w->FormView->viewport(), Qt::LeftButton, {}, copyCell.center());
        // The cell shows the zero byte as U+2400, but the copy puts a real zero character in the
        // text.
        QCOMPARE(clipboard()->text(), QString::fromLatin1("x\0y", 3));
        // A text field's value goes to the clipboard as text only. Compare the file part in
        // multipartWithABinaryFile, whose copy also carries the bytes.
        QVERIFY(!clipboard()->hasFormat(QStringLiteral("application/octet-stream")));
        // A click elsewhere in the row copies nothing.
        QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));
        // Clicking the value cell makes row 1 current but copies nothing. The Copy Value button
        // then copies that current row, which is why the euro sign follows.
        QTest::mouseClick(w->FormView->viewport(), Qt::LeftButton, {},
                          w->FormView->visualRect(form->index(1, 1)).center());
        QCOMPARE(clipboard()->text(), QStringLiteral("untouched"));
        w->CopyValueButton->click();
        QCOMPARE(clipboard()->text(), QStringLiteral("\u20ac"));

        // The body is 34 bytes long. At 16 bytes per line that makes three lines, with offsets 0,
        // 0x10 and 0x20.
        HexDumpModel *hex = w->hexModel();
        QCOMPARE(hex->rowCount(), 3);
        QCOMPARE(cell(hex, 0, 0), QStringLiteral("00000000"));
        // The first line shows its 16 bytes as upper-case hex, and column 2 shows the same bytes
        // as text.
        QCOMPARE(cell(hex, 0, 1), QStringLiteral("61 3D 31 2B 32 26 6E 25 43 33 25 41 39 3D 25 45"));
        QCOMPARE(cell(hex, 0, 2), QStringLiteral("a=1+2&n%C3%A9=%E"));
        QCOMPARE(cell(hex, 2, 0), QStringLiteral("00000020"));
        // The last line starts at byte 32 and holds only the bytes '0' and 'y' from "%00y". The
        // hex column is padded out to the full 16-byte width, so it is trimmed before the
        // comparison.
        QCOMPARE(cell(hex, 2, 1).trimmed(), QStringLiteral("30 79"));
    }

    // The load of the row's request: how it failed, that no failure was seen, or that a frame's
    // is not known; the window shown again for another row says that row's.
    void theLoadSaysHowItFailed_data()
    {
        QTest::addColumn<LoadFailure>("failure");
        QTest::addColumn<RequestFrame>("frame");
        QTest::addColumn<QString>("shown");
        QTest::newRow("HTTP status") << httpStatusFailure(404) << RequestFrame::TopLevel << "Failed: HTTP 404 Not Found";
        QTest::newRow("network error") << networkFailure(-105) << RequestFrame::TopLevel
                                       << "Failed: the name does not resolve (net error -105)";
        QTest::newRow("none") << LoadFailure() << RequestFrame::TopLevel << "(no failure seen)";
        QTest::newRow("another program's row") << LoadFailure() << RequestFrame::Unknown << "(no failure seen)";
        QTest::newRow("a frame") << LoadFailure() << RequestFrame::Frame << "(not known for a frame)";
    }
    void theLoadSaysHowItFailed()
    {
        QFETCH(LoadFailure, failure);
        QFETCH(RequestFrame, frame);
        QFETCH(QString, shown);
        // A GET with neither body nor content type, carrying only this row's frame and failure.
        RequestRecord r = post({}, {});
        r.method = "GET";
        r.frame = frame;
        r.failure = failure;
        w->setRequest(r, "http://load.test/");
        QCOMPARE(w->LoadLabel->text(), shown);
        // The next record has no failure, and the label must say so rather than keep the previous
        // row's failure.
        w->setRequest(post("a=1", "application/x-www-form-urlencoded"), "http://load.test/");
        QCOMPARE(w->LoadLabel->text(), QStringLiteral("(no failure seen)"));
    }

    void textPlainRecordInItsCharset()
    {
        // 0xFC is one byte in windows-1252 but is not valid UTF-8 alone. The second line holds a
        // tab and a second '='.
        const QByteArray body("name=J\xfcrgen\r\nnote=a=b\tc\r\n");
        RequestRecord r = post(body, "text/plain; charset=windows-1252");
        r.source = BodySource::Network;
        w->setRequest(r, "http://form.test/");
        // No doubt was set, so the record reads as certain.
        QCOMPARE(w->CertaintyLabel->text(), QStringLiteral("certain"));
        QCOMPARE(w->SourceLabel->text(), QStringLiteral("the engine's network layer"));
        // The Raw view does not decode the charset. The byte 0xFC is shown as an escape, CRLF as a
        // newline and the tab as U+2409. Only the Form view decodes to ü.
        QCOMPARE(w->RawView->toPlainText(), QStringLiteral("name=J\\xFCrgen\nnote=a=b\u2409c\n"));
        FormFieldModel *form = w->formModel();
        QCOMPARE(form->rowCount(), 2);
        QCOMPARE(cell(form, 0, 1), QStringLiteral("J\u00fcrgen"));
        QCOMPARE(cell(form, 1, 0), QStringLiteral("note"));
        QCOMPARE(cell(form, 1, 1), QStringLiteral("a=b\u2409c"));
        QCOMPARE(w->FormNote->text(), QStringLiteral("2 field(s), decoded as windows-1252."));
        w->copyFormValue(1);
        // The value cell shows U+2409, but copyFormValue puts the real tab on the clipboard.
        QCOMPARE(clipboard()->text(), QStringLiteral("a=b\tc"));

        // "Copy Body" gives every byte: as Latin-1 text and as the bytes themselves.
        w->CopyBodyButton->click();
        // Latin-1 maps each byte to one character, so the text form of the copy loses no byte. The
        // octet-stream form carries the body exactly.
        QCOMPARE(clipboard()->text(), QString::fromLatin1(body));
        QCOMPARE(clipboard()->data(QStringLiteral("application/octet-stream")), body);
    }

    void multipartWithABinaryFile()
    {
        QByteArray file;
        for (int i = 0; i < 256; ++i)
            file += char(i);
        const QByteArray boundary = makeMultipartBoundary();
        const QByteArray body = encodeMultipart({FormEntry::text("title", QStringLiteral("caf\u00e9")),
                                                 FormEntry::file("upload", "b.bin", "application/octet-stream", file)},
                                                QStringLiteral("UTF-8"), boundary);
        // The Content-Type is built by the same code that makes form requests, so the boundary in
        // it matches the one in the body.
        RequestRecord r = post(body, formContentType(FormEnctype::Multipart, boundary));
        r.source = BodySource::Script;
        r.boundaryRemade = true;
        w->setRequest(r, "http://form.test/up");
        QCOMPARE(w->CertaintyLabel->text(), QStringLiteral("certain"));
        // Because the source is Script, the label names the form submission. Because the boundary
        // was remade, it adds the sentence about the boundary.
        QCOMPARE(w->SourceLabel->text(),
                 QStringLiteral("the form submission, encoded as the engine does\nThe boundary was made by Trailscribe; "
                                "this engine does not reveal its own. Every other byte is as sent."));

        FormFieldModel *form = w->formModel();
        QCOMPARE(form->rowCount(), 2);
        // Multipart forms get six columns: name, file name, content type, size in bytes, value and
        // copy.
        QCOMPARE(form->columnCount(), 6);
        QCOMPARE(form->headerData(1, Qt::Horizontal).toString(), QStringLiteral("File Name"));
        QCOMPARE(cell(form, 0, 0), QStringLiteral("title"));
        QCOMPARE(cell(form, 0, 1), QString());
        // "café" in UTF-8 is five bytes, because é takes two.
        QCOMPARE(cell(form, 0, 3), QStringLiteral("5"));
        QCOMPARE(cell(form, 0, 4), QStringLiteral("caf\u00e9"));
        QCOMPARE(cell(form, 1, 0), QStringLiteral("upload"));
        QCOMPARE(cell(form, 1, 1), QStringLiteral("b.bin"));
        QCOMPARE(cell(form, 1, 2), QStringLiteral("application/octet-stream"));
        QCOMPARE(cell(form, 1, 3), QStringLiteral("256"));
        QVERIFY(cell(form, 1, 4).startsWith(QStringLiteral("00 01 02 03 04 05 06 07 08 09 0A")));
        // The value of a file part is its hex preview. That preview stops after 64 bytes, and 3F
        // (63) is the 64th byte, so it ends there with an ellipsis.
        QVERIFY(cell(form, 1, 4).endsWith(QStringLiteral("3E 3F \u2026")));
        QCOMPARE(w->FormNote->text(), QStringLiteral("2 part(s), text decoded as UTF-8 (the charset was not recorded)."));

        // The file's copy is its bytes.
        w->FormView->setCurrentIndex(form->index(1, 0));
        w->CopyValueButton->click();
        // Copying a file part puts its exact bytes on the clipboard as octet-stream, and also as
        // Latin-1 text.
        QCOMPARE(clipboard()->data(QStringLiteral("application/octet-stream")), file);
        QCOMPARE(clipboard()->text(), QString::fromLatin1(file));

        const QString raw = w->RawView->toPlainText();
        // In the Raw view the part's header CRLFs become newlines. The file's first bytes, 0, 1
        // and 2, become their Control Pictures.
        QVERIFY(raw.contains(QStringLiteral("filename=\"b.bin\"\nContent-Type: application/octet-stream\n\n"
                                            "\u2400\u2401\u2402")));
        QVERIFY(raw.contains(QStringLiteral("\u241e\u241f !\"#")));
        // After '~', DEL is shown as U+2421 and the bytes from 0x80 up as escapes.
        QVERIFY(raw.contains(QStringLiteral("}~\u2421\\x80\\x81")));
        // The Raw view shows é as its two UTF-8 bytes, escaped. The CRLF before the delimiter
        // becomes a newline.
        QVERIFY(raw.contains(QStringLiteral("caf\\xC3\\xA9\n--") + QString::fromLatin1(boundary)));

        HexDumpModel *hex = w->hexModel();
        // The Hex view has one line for each started 16 bytes of the whole body.
        QCOMPARE(hex->rowCount(), int((body.size() + 15) / 16));
        // The line after the one holding the file's first byte lies wholly inside the 256 file
        // bytes, so its text column has all 16 characters.
        const int fileLine = int(body.indexOf(file) / 16) + 1;
        QVERIFY(cell(hex, fileLine, 2).size() == 16);
        // The Hex model holds the whole body, not a cut-down copy of it.
        QCOMPARE(hex->bytes(), body);
    }

    void rowWithoutBody()
    {
        RequestRecord r;
        r.method = "GET";
        r.recorded = utcDateTime(QDate(2026, 1, 2), QTime(3, 4, 5));
        r.window = RequestWindow::Main;
        w->setRequest(r, "http://plain.test/");
        QCOMPARE(w->MethodLabel->text(), QStringLiteral("GET"));
        QCOMPARE(w->ContentTypeLabel->text(), QStringLiteral("(none)"));
        // A record without a body leaves all three views empty, and both copy buttons are
        // disabled.
        QCOMPARE(w->RawNote->text(), QStringLiteral("(no body)"));
        QCOMPARE(w->RawView->toPlainText(), QString());
        QCOMPARE(w->formModel()->rowCount(), 0);
        QCOMPARE(w->FormNote->text(), QStringLiteral("No body."));
        QCOMPARE(w->hexModel()->rowCount(), 0);
        QVERIFY(!w->CopyBodyButton->isEnabled());
        QVERIFY(!w->CopyValueButton->isEnabled());
    }

    // text/plain ends fields with the line breaks a value may hold too: a line that is no field
    // shows the split is a guess; a body whose every line is a field says nothing of the kind.
    void textPlainLineBreaks_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("fields");
        QTest::addColumn<bool>("guess");
        QTest::newRow("a value over two lines") << QByteArray("note=line 1\r\nline 2\r\nname=x\r\n") << 3 << true;
        QTest::newRow("its last line without a break") << QByteArray("a=1\r\nb") << 2 << true;
        // The bare LF does not end the field, so "1\nb" is one value holding a line break, which
        // is also a guess.
        QTest::newRow("a line break alone") << QByteArray("a=1\nb\r\n") << 1 << true;
        // "=" is a field with an empty name and an empty value. Every line has an '=', so the
        // split is not called a guess.
        QTest::newRow("fields only") << QByteArray("a=1\r\nb=x=y\r\n=\r\n") << 3 << false;
        QTest::newRow("one field without a break") << QByteArray("a=1") << 1 << false;
    }
    void textPlainLineBreaks()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, fields);
        QFETCH(bool, guess);
        w->setRequest(post(body, "text/plain"), "http://form.test/");
        QCOMPARE(w->formModel()->rowCount(), fields);
        // The note without the guess sentence, then the sentence added after it.
        QString note = QStringLiteral("%1 field(s), decoded as UTF-8 (the charset was not recorded).").arg(fields);
        if (guess)
            note += QStringLiteral(" Some values hold line breaks, which also end fields in this form body: the split into "
                                   "fields is a guess.");
        QCOMPARE(w->FormNote->text(), note);
    }

    // The Form view reads a form's fields in the charset it was sent in; without one recorded, in
    // the one its Content-Type names, else in UTF-8.
    void formFieldsInTheirCharset_data()
    {
        QTest::addColumn<RequestRecord>("request");
        QTest::addColumn<QString>("charset"); // the one chosen at first
        QTest::addColumn<QStringList>("fields"); // name=value
        QTest::addColumn<QString>("note");
        // The record's own charset is Shift_JIS. It is chosen over the UTF-8 default, and the note
        // does not say that the charset was not recorded.
        RequestRecord sjis = post("id=%83%65&%88%C3%8F%D8=%82%A0", "application/x-www-form-urlencoded");
        sjis.form = {QStringLiteral("Shift_JIS"), {}};
        QTest::newRow("urlencoded, Shift_JIS")
            << sjis << QStringLiteral("Shift_JIS") << QStringList{"id=\u30c6", "\u6697\u8a3c=\u3042"}
            << QStringLiteral("2 field(s), decoded as Shift_JIS.");
        RequestRecord cp1251 = post("--B\r\nContent-Disposition: form-data; name=\"\xef\xe0\xf0\xee\xeb\xfc\"\r\n\r\n"
                                    "\xe4\xe0\r\n--B--\r\n", "multipart/form-data; boundary=B");
        cp1251.form = {QStringLiteral("windows-1251"), {QStringLiteral("\u043f\u0430\u0440\u043e\u043b\u044c")}};
        QTest::newRow("multipart, windows-1251")
            << cp1251 << QStringLiteral("windows-1251") << QStringList{"\u043f\u0430\u0440\u043e\u043b\u044c=\u0434\u0430"}
            << QStringLiteral("1 part(s), text decoded as windows-1251.");
        RequestRecord euckr = post("k=\xc7\xd1\r\n", "text/plain");
        euckr.form = {QStringLiteral("EUC-KR"), {}};
        QTest::newRow("text/plain, EUC-KR") << euckr << QStringLiteral("EUC-KR") << QStringList{"k=\ud55c"}
                                            << QStringLiteral("1 field(s), decoded as EUC-KR.");
        // Unlike parseUrlEncoded with no charset, the window reads an unrecorded body as UTF-8.
        // The lone byte 0xE9 therefore becomes U+FFFD and is not read as Latin-1 é.
        QTest::newRow("unrecorded: UTF-8, not Latin-1 where the bytes are not UTF-8")
            << post("a=%E9&b=%C3%A9", "application/x-www-form-urlencoded") << QStringLiteral("UTF-8")
            << QStringList{"a=\ufffd", "b=\u00e9"} << QStringLiteral("2 field(s), decoded as UTF-8 (the charset was not recorded).");
        // With no recorded charset, a charset named in the Content-Type is used, and the note
        // names it without the "not recorded" remark.
        QTest::newRow("unrecorded, named by the Content-Type")
            << post("a=%E9", "application/x-www-form-urlencoded; charset=ISO-8859-15") << QStringLiteral("ISO-8859-15")
            << QStringList{"a=\u00e9"} << QStringLiteral("1 field(s), decoded as ISO-8859-15.");
    }
    void formFieldsInTheirCharset()
    {
        QFETCH(RequestRecord, request);
        QFETCH(QString, charset);
        QFETCH(QStringList, fields);
        QFETCH(QString, note);
        w->setRequest(request, "http://form.test/");
        QCOMPARE(w->FormCharsetBox->currentText(), charset);
        QVERIFY(w->FormCharsetBox->isEnabled());
        FormFieldModel *form = w->formModel();
        // The value is in column 4 for multipart forms and in column 1 for the other forms.
        const int valueColumn = form->isMultipart() ? 4 : 1;
        QStringList got;
        for (int row = 0; row < form->rowCount(); ++row)
            got << cell(form, row, 0) + QLatin1Char('=') + cell(form, row, valueColumn);
        QCOMPARE(got, fields);
        QCOMPARE(w->FormNote->text(), note);
    }

    // Another charset chosen reads the fields again at once; the next request starts from its own.
    void choosingAnotherCharset()
    {
        // UTF-8 is the first entry in the box. Each of the other charsets the tests switch to must
        // also be listed.
        QCOMPARE(w->FormCharsetBox->itemText(0), QStringLiteral("UTF-8"));
        for (const char *name : {"Shift_JIS", "windows-1251", "windows-1252", "EUC-KR", "gb18030"})
            QVERIFY2(w->FormCharsetBox->findText(QLatin1String(name)) >= 0, name);
        RequestRecord sjis = post("n=%82%A0", "application/x-www-form-urlencoded");
        sjis.form.charset = QStringLiteral("Shift_JIS");
        w->setRequest(sjis, "http://form.test/");
        w->BodyTabs->setCurrentIndex(1);
        QCOMPARE(cell(w->formModel(), 0, 1), QStringLiteral("\u3042"));

        // Picked in the box, or stepped to with the keyboard.
        w->FormCharsetBox->setFocus();
        w->FormCharsetBox->setCurrentIndex(w->FormCharsetBox->findText(QStringLiteral("windows-1251")));
        // Changing the box decodes the fields again at once. The Shift_JIS bytes read as
        // windows-1251 give two different characters.
        QCOMPARE(cell(w->formModel(), 0, 1), QStringLiteral("\u201a\u00a0"));
        // When the chosen charset differs from the recorded one, the note names the charset the
        // form was sent in.
        QCOMPARE(w->FormNote->text(), QStringLiteral("1 field(s), decoded as windows-1251 (sent in Shift_JIS)."));
        // The test does not depend on which entry lies above. It checks only that moving by
        // keyboard also decodes again and updates the note.
        QTest::keyClick(w->FormCharsetBox, Qt::Key_Up); // the one above it, by the keyboard
        QVERIFY(w->FormCharsetBox->currentText() != QStringLiteral("windows-1251"));
        QCOMPARE(w->FormNote->text(),
                 QStringLiteral("1 field(s), decoded as %1 (sent in Shift_JIS).").arg(w->FormCharsetBox->currentText()));
        w->FormCharsetBox->setCurrentIndex(w->FormCharsetBox->findText(QStringLiteral("Shift_JIS")));
        QCOMPARE(cell(w->formModel(), 0, 1), QStringLiteral("\u3042"));
        // Going back to the recorded charset removes the "sent in" remark.
        QCOMPARE(w->FormNote->text(), QStringLiteral("1 field(s), decoded as Shift_JIS."));

        // A request without a recorded charset starts from UTF-8, and reads in another as chosen.
        w->FormCharsetBox->setCurrentIndex(w->FormCharsetBox->findText(QStringLiteral("EUC-KR")));
        // EUC-KR stays chosen from before, but the new request starts from its own charset. It has
        // none recorded, so the box shows UTF-8.
        w->setRequest(post("t=caf%E9", "application/x-www-form-urlencoded"), "http://form.test/");
        QCOMPARE(w->FormCharsetBox->currentText(), QStringLiteral("UTF-8"));
        QCOMPARE(cell(w->formModel(), 0, 1), QStringLiteral("caf\ufffd"));
        w->FormCharsetBox->setCurrentIndex(w->FormCharsetBox->findText(QStringLiteral("windows-1252")));
        // Switching this one by hand to windows-1252 reads 0xE9 as é. The note still says the
        // charset was not recorded.
        QCOMPARE(cell(w->formModel(), 0, 1), QStringLiteral("caf\u00e9"));
        QCOMPARE(w->FormNote->text(), QStringLiteral("1 field(s), decoded as windows-1252 (the charset was not recorded)."));

        // Nothing to read: no choice.
        w->setRequest(post("{\"a\":1}", "application/json"), "http://json.test/");
        // A JSON body and a request with no body both have no form fields to decode, so the box is
        // disabled.
        QVERIFY(!w->FormCharsetBox->isEnabled());
        RequestRecord page;
        page.method = "GET";
        w->setRequest(page, "http://page.test/");
        QVERIFY(!w->FormCharsetBox->isEnabled());
    }

    // A row read from another program's file does not know its window or frame.
    void unknownOrigin()
    {
        RequestRecord r = post("a=1", "application/x-www-form-urlencoded");
        r.window = RequestWindow::Unknown;
        r.frame = RequestFrame::Unknown;
        w->setRequest(r, "http://other.test/");
        QCOMPARE(w->WindowLabel->text(), QStringLiteral("(unknown)"));
        QCOMPARE(w->FrameLabel->text(), QStringLiteral("(unknown)"));
        r.frame = RequestFrame::Frame;
        w->setRequest(r, "http://other.test/");
        // The frame label follows the record on its own, even while the window stays unknown.
        QCOMPARE(w->FrameLabel->text(), QStringLiteral("frame"));
    }

    // Escape and Ctrl+W close the window from wherever the focus is in it.
    void closesFromTheKeyboard_data()
    {
        QTest::addColumn<QKeySequence>("key");
        QTest::addColumn<QString>("focus");
        QTest::newRow("Escape in the Raw view") << QKeySequence(Qt::Key_Escape) << QStringLiteral("RawView");
        QTest::newRow("Ctrl+W in the Raw view") << QKeySequence(Qt::CTRL | Qt::Key_W) << QStringLiteral("RawView");
        QTest::newRow("Escape on the Close button") << QKeySequence(Qt::Key_Escape) << QStringLiteral("CloseButton");
        QTest::newRow("Ctrl+W in the Form view") << QKeySequence(Qt::CTRL | Qt::Key_W) << QStringLiteral("FormView");
    }
    void closesFromTheKeyboard()
    {
        QFETCH(QKeySequence, key);
        QFETCH(QString, focus);
        w->setRequest(post("a=1", "application/x-www-form-urlencoded"), "http://form.test/");
        // The focus target has to be on the current tab. A widget on a hidden tab cannot take
        // focus.
        w->BodyTabs->setCurrentIndex(focus == QStringLiteral("FormView") ? 1 : 0);
        w->activateWindow();
        // The shortcut reaches the widget only in the active window, so the test waits until the
        // window is active.
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        auto *target = w->findChild<QWidget *>(focus);
        QVERIFY(target);
        target->setFocus();
        // Focus changes can arrive through the event loop, so the test waits for the focus instead
        // of checking it once.
        QTRY_VERIFY(target->hasFocus());
        QTest::keySequence(target, key);
        QVERIFY(!w->isVisible());
    }

    // 20 MB in one line, the worst case for a text view: the window fills without a long stall
    // of the event loop and stays responsive while the user looks through every view.
    void twentyMegabytes()
    {
        // 20 MiB is exactly 20971520 bytes, the count the Raw note shows.
        const qsizetype size = 20 * 1024 * 1024;
        QByteArray body("big=");
        body.reserve(size);
        while (body.size() < size)
            body += "0123456789abcdefghijklmnopqrstuvwxyz%41+";
        // After "big=", 20971516 bytes are left. That is 524287 whole chunks of 40 bytes plus 36
        // bytes, so the last chunk ends just before "%41+", no escape is cut in half, and the
        // expected value at the end can be built with two replacements.
        body.truncate(size);
        const RequestRecord r = post(body, "application/x-www-form-urlencoded");

        apptest::StallMeter meter;
        QElapsedTimer clock;
        clock.start();
        // The request is set from a timer once the loop is running, so the meter measures the work
        // setRequest leaves in the event loop. Each later step gives the loop time to run.
        QTimer::singleShot(20, w.get(), [&] { w->setRequest(r, "http://big.test/"); });
        QTest::qWait(200);
        w->BodyTabs->setCurrentIndex(2);
        QTest::qWait(100);
        w->HexView->scrollToBottom();
        QTest::qWait(100);
        w->BodyTabs->setCurrentIndex(1);
        QTest::qWait(100);
        w->BodyTabs->setCurrentIndex(0);
        w->RawView->verticalScrollBar()->setValue(w->RawView->verticalScrollBar()->maximum());
        w->RawView->horizontalScrollBar()->setValue(w->RawView->horizontalScrollBar()->maximum());
        QTest::qWait(100);
        qInfo("longest stall %lld ms over %lld ms", meter.longestMs(), clock.elapsed());
        // The longest stall has to stay under 500 ms, multiplied by kSanitizerSlowdown.
        QVERIFY2(meter.longestMs() < 500 * kSanitizerSlowdown, qPrintable(QString::number(meter.longestMs())));

        QCOMPARE(w->RawNote->text(), QStringLiteral("(first 256 KB of 20971520 bytes shown; Hex shows all)"));
        // The Raw view holds kRawLimit characters. characterCount counts one extra paragraph
        // separator at the end, which is why one is subtracted.
        QCOMPARE(w->RawView->document()->characterCount() - 1, TRequestWindow::kRawLimit);
        QCOMPARE(w->hexModel()->rowCount(), int(size / 16));
        // The last line starts at 20971520 - 16 = 0x13FFFF0. The whole body has 1310720 lines, so
        // Hex really shows all of it.
        QCOMPARE(cell(w->hexModel(), int(size / 16) - 1, 0), QStringLiteral("013FFFF0"));
        QCOMPARE(cell(w->hexModel(), int(size / 16) - 1, 2), QString::fromLatin1(body.right(16)));
        // The Form view reads the whole body, not just the part the Raw view shows: a single field
        // named "big" holding all 20971516 bytes, with "%41" decoded to 'A' and '+' to a space.
        QCOMPARE(w->formModel()->rowCount(), 1);
        QCOMPARE(w->formModel()->value(0).text,
                 QString::fromLatin1(body.mid(4)).replace(QStringLiteral("%41"), QStringLiteral("A")).replace(QLatin1Char('+'), QLatin1Char(' ')));

        // The same window takes the next request whole.
        w->setRequest(post("a=1", "application/x-www-form-urlencoded"), "http://small.test/");
        // A small body resets the note to a plain byte count and shows the whole body. Nothing is
        // left over from the cut-down view.
        QCOMPARE(w->RawNote->text(), QStringLiteral("3 bytes"));
        QCOMPARE(w->RawView->toPlainText(), QStringLiteral("a=1"));
        QCOMPARE(w->hexModel()->rowCount(), 1);
    }
};

// Creates a full QApplication, because the window and the clipboard need one.
QTEST_MAIN(TstRequestWindow)
#include "tst_requestwindow.moc"
