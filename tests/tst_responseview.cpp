// The request window's Response tab: the status line or what failed, the headers both ways, and
// the body shown as what it is (text in its charset, JSON indented, a picture, hex), saved whole.

#include "app/requestmodels.h"
#include "app/responseview.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

// Drives ResponseView through setExchange and reads its child widgets directly to check the status
// line, headers, body page and the save action.
class TestResponseView : public QObject
{
    Q_OBJECT

    static Exchange response(const QByteArray &type, const QByteArray &body)
    {
        // A finished exchange with a received 200 response, carrying a request-side Cookie and a
        // response-side Set-Cookie so the header pane can be checked in both directions.
        Exchange e;
        e.finished = true;
        e.requestHeaders = {{"Cookie", "a=1"}};
        e.response.received = true;
        e.response.status = 200;
        e.response.statusText = "OK";
        e.response.httpVersion = "HTTP/1.1";
        e.response.headers = {{"Content-Type", type}, {"Set-Cookie", "b=2"}};
        // The MIME type is set alongside the Content-Type header, so each row's type reaches the
        // view through both fields.
        e.response.mimeType = type;
        e.response.body = body;
        e.response.bodyKnown = true;
        return e;
    }

    static QByteArray png()
    {
        // A 3 by 2 image, so the picture row can check that the decoded pixmap keeps exactly this
        // size.
        QImage image(3, 2, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

private slots:
    void eachBodyIsShownAsWhatItIs_data()
    {
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("shown"); // "text:<the text>", "image", "hex"
        // The expected text is the JSON re-indented by four spaces per level, ending in a newline.
        QTest::newRow("json indented") << QByteArray("application/json") << QByteArray("{\"a\":[1]}")
                                       << QString("text:{\n    \"a\": [\n        1\n    ]\n}\n");
        // These bytes decode to the expected text only under the charset named in the type; the
        // expected string is given in UTF-8 for comparison.
        QTest::newRow("text in its charset") << QByteArray("text/plain; charset=windows-1251") << QByteArray("\xef\xf0\xe8")
                                             << QString::fromUtf8("text:\xd0\xbf\xd1\x80\xd0\xb8");
        // With no charset in the type, the body is read as UTF-8.
        QTest::newRow("utf-8 by default") << QByteArray("text/html") << QByteArray("caf\xc3\xa9") << QString::fromUtf8("text:caf\xc3\xa9");
        QTest::newRow("picture") << QByteArray("image/png") << png() << QString("image");
        QTest::newRow("binary") << QByteArray("application/octet-stream") << QByteArray("\x00\x01", 2) << QString("hex");
        // Declared as PNG but not decodable as an image, so the body falls back to the hex page.
        QTest::newRow("not a picture after all") << QByteArray("image/png") << QByteArray("nope") << QString("hex");
    }
    void eachBodyIsShownAsWhatItIs()
    {
        QFETCH(QByteArray, type);
        QFETCH(QByteArray, body);
        QFETCH(QString, shown);
        ResponseView view;
        const Exchange e = response(type, body);
        view.setExchange(&e);
        QCOMPARE(view.StatusLine->text(), QString("HTTP/1.1 200 OK"));
        QVERIFY(view.HeadersView->toPlainText().contains("Cookie: a=1"));
        QVERIFY(view.HeadersView->toPlainText().contains("Set-Cookie: b=2"));
        // mid(5) drops the five-character "text:" prefix, leaving the expected text.
        if (shown.startsWith("text:")) {
            QCOMPARE(view.BodyPages->currentWidget(), view.TextBody);
            QCOMPARE(view.TextBody->toPlainText(), shown.mid(5));
        } else if (shown == "image") {
            // The image label is checked as a descendant of the current page rather than as the
            // page itself.
            QVERIFY(view.BodyPages->currentWidget()->isAncestorOf(view.ImageBody));
            QCOMPARE(view.ImageBody->pixmap().size(), QSize(3, 2));
        } else {
            QCOMPARE(view.BodyPages->currentWidget(), view.HexBody);
            // The hex view's model is cast to HexDumpModel, and its bytes must equal the body
            // unchanged.
            QCOMPARE(static_cast<HexDumpModel *>(view.HexBody->model())->bytes(), body);
        }
    }

    void whatBecameOfARequestWithoutAResponseIsSaid_data()
    {
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("canceled");
        QTest::addColumn<bool>("finished");
        QTest::addColumn<QString>("line");
        QTest::newRow("failed") << "net::ERR_CONNECTION_REFUSED" << false << true << "Failed: net::ERR_CONNECTION_REFUSED";
        // The error text is set here too, yet the canceled flag decides the line.
        QTest::newRow("canceled") << "net::ERR_ABORTED" << true << true << "Canceled before a response came.";
        // Neither finished nor failed, with no error, reads as still waiting.
        QTest::newRow("waiting") << QString() << false << false << QString::fromUtf8("Waiting for the response\xe2\x80\xa6");
    }
    void whatBecameOfARequestWithoutAResponseIsSaid()
    {
        QFETCH(QString, error);
        QFETCH(bool, canceled);
        QFETCH(bool, finished);
        QFETCH(QString, line);
        Exchange e;
        e.error = error;
        e.canceled = canceled;
        e.finished = finished;
        ResponseView view;
        view.setExchange(&e);
        QCOMPARE(view.StatusLine->text(), line);
        // In all three cases there is no body, so saving stays disabled.
        QVERIFY(!view.SaveBodyButton->isEnabled());
        // Clearing the exchange replaces the line with the no-response message.
        view.setExchange(nullptr);
        QCOMPARE(view.StatusLine->text(), QString("No response was recorded for this row."));
    }

    // A WebSocket's note counts its messages, and says how many were kept only in part.
    void aWebSocketSaysWhatOfItsMessagesItKept()
    {
        Exchange e;
        e.kind = ExchangeKind::WebSocket;
        e.finished = true;
        e.messages = {{true, 1, 1, "whole", 5}};
        ResponseView view;
        view.setExchange(&e);
        QCOMPARE(view.BodyNote->text(), QString("1 message(s); the HAR file holds them."));
        e.messages.append({false, 2, 2, "cu", 9});   // cut at the body limit
        e.messages.append({false, 3, 1, {}, 4});     // past the recording's limit
        // The same exchange is passed again after its messages change, so that the note is rebuilt
        // from the new list.
        view.setExchange(&e);
        QCOMPARE(view.BodyNote->text(), QString("3 message(s); the HAR file holds them. 2 of them kept only in part or by "
                                                "their size, past a limit (BodyLimit, RecordingLimit)."));
    }

    void saveBodyWritesEveryByteOrSaysWhyNot()
    {
        QByteArray bytes;
        // All 256 byte values, zero included, so the saved file must match byte for byte.
        for (int i = 0; i < 256; ++i)
            bytes.append(char(i));
        ResponseView view;
        const Exchange e = response("application/octet-stream", bytes);
        view.setExchange(&e);
        QVERIFY(view.SaveBodyButton->isEnabled());
        // The temporary directory is removed when it goes out of scope.
        QTemporaryDir dir;
        QString error;
        QVERIFY(view.saveBody(dir.filePath("body.bin"), &error));
        QFile saved(dir.filePath("body.bin"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), bytes);
        // The parent folders do not exist, so saving fails and the error names the path it tried.
        QVERIFY(!view.saveBody(dir.filePath("missing/folder/body.bin"), &error));
        QVERIFY2(error.startsWith("Cannot save the body to ") && error.contains("missing/folder"), qPrintable(error));
    }
};

QTEST_MAIN(TestResponseView)
#include "tst_responseview.moc"
