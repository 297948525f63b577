#include "source/readers/ZipPackage.h"

#include "source/readers/ReaderError.h"

#include <vector>
#include <zip.h>

using namespace Qt::Literals::StringLiterals;

namespace {

[[noreturn]] void incorrect() {
    throw ReaderError(u"Incorrect Excel file"_s);
}

[[noreturn]] void tooLarge(const QString& name) {
    throw ReaderError(u"Incorrect Excel file: the part "_s + name +
                      u" expands far beyond its compressed size (a decompression bomb?)"_s);
}

struct FileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

} // namespace

void ZipPackage::Closer::operator()(zip* z) const {
    zip_discard(z);
}

ZipPackage::ZipPackage(QByteArray bytes) : m_bytes(std::move(bytes)) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source =
        zip_source_buffer_create(m_bytes.constData(), zip_uint64_t(m_bytes.size()), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        incorrect();
    }
    zip* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    if (!archive) {
        zip_source_free(source);
        incorrect();
    }
    m_zip.reset(archive);
}

ZipPackage::~ZipPackage() = default;

bool ZipPackage::contains(const QString& name) const {
    return zip_name_locate(m_zip.get(), name.toUtf8().constData(), ZIP_FL_NOCASE) >= 0;
}

void ZipPackage::read(const QString& name,
                      const std::function<void(const char*, qsizetype)>& sink) {
    const zip_int64_t index =
        zip_name_locate(m_zip.get(), name.toUtf8().constData(), ZIP_FL_NOCASE);
    if (index < 0)
        incorrect();
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(m_zip.get(), zip_uint64_t(index), 0, &st) != 0 ||
        !(st.valid & ZIP_STAT_SIZE) || !(st.valid & ZIP_STAT_COMP_SIZE))
        incorrect();
    const qint64 declared =
        qint64(std::min<zip_uint64_t>(st.size, zip_uint64_t(kMaxEntryBytes) + 1));
    const qint64 compressed = qint64(std::max<zip_uint64_t>(st.comp_size, 1));
    // Refused before anything is inflated when the directory already tells.
    if (declared > kMaxEntryBytes || m_inflated + declared > kMaxTotalBytes ||
        (declared > kRatioFrom && declared / compressed > kMaxRatio))
        tooLarge(name);

    std::unique_ptr<zip_file_t, FileCloser> file(
        zip_fopen_index(m_zip.get(), zip_uint64_t(index), 0));
    if (!file)
        incorrect();
    std::vector<char> buffer(1 << 18);
    qint64 entryBytes = 0;
    for (;;) {
        const zip_int64_t got = zip_fread(file.get(), buffer.data(), buffer.size());
        if (got < 0)
            incorrect();
        if (got == 0)
            break;
        entryBytes += got;
        m_inflated += got;
        // The directory may lie: what is actually inflated is bounded the same way.
        if (entryBytes > declared ||
            (entryBytes > kRatioFrom && entryBytes / compressed > kMaxRatio))
            tooLarge(name);
        sink(buffer.data(), qsizetype(got));
    }
}

QByteArray ZipPackage::readAll(const QString& name) {
    QByteArray out;
    read(name, [&out](const char* data, qsizetype size) { out.append(data, size); });
    return out;
}
