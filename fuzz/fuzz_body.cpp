// A request body as a file or the engine hands it over: its Content-Type (the input's first line)
// and its bytes (the rest), read by every decoder that shows or saves a body, and searched for
// secrets as a file without them is saved.
#include "fuzz/fuzzcheck.h"

#include "core/harredaction.h"
#include "core/requestbody.h"
#include "core/requestrecord.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype eol = input.indexOf('\n');
    const QByteArray contentType = eol < 0 ? input : input.left(eol);
    const QByteArray body = eol < 0 ? QByteArray() : input.mid(eol + 1);

    const QByteArray media = contentMediaType(contentType);
    FUZZ_CHECK(media == media.toLower());
    const QString charset = bodyCharset(contentType);
    decodeInCharset(body, charset);
    decodeInCharset(body, QString());

    if (const auto text = exactUtf8Text(body))
        FUZZ_CHECK(text->toUtf8() == body);

    parseUrlEncoded(body, charset);
    parseTextPlain(body, charset);

    const QByteArray boundary = contentTypeParameter(contentType, "boundary");
    if (!boundary.isEmpty()) {
        const MultipartBody multipart = parseMultipart(body, boundary);
        for (const MultipartPart &part : multipart.parts)
            FUZZ_CHECK(body.contains(part.data));
    }
    const QByteArray madeType = multipartContentType(body);
    if (!madeType.isEmpty())
        FUZZ_CHECK(contentMediaType(madeType) == "multipart/form-data");

    // Leaving secrets out changes nothing where none was found.
    QStringList taken;
    const QByteArray shared = redactBody(body, contentType, &taken);
    if (taken.isEmpty())
        FUZZ_CHECK(shared == body);

    readableBytes(body);
    hexPreview(body);
    hexBytesText(body.constData(), int(std::min<qsizetype>(body.size(), 16)), 16);
    hexAsciiText(body.constData(), int(std::min<qsizetype>(body.size(), 16)));
    return 0;
}
