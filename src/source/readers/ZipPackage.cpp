#include "source/readers/ZipPackage.h"

#include "source/readers/ReaderError.h"

#include <array>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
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

constexpr std::size_t kChunk = std::size_t(1) << 18;

// One entry inflated chunk by chunk, with the bounds checked on what is actually inflated:
// the directory may lie.
struct Inflater {
    zip_file_t* file;
    const QString& name;
    qint64 declared, compressed;
    qint64 entryBytes = 0;

    // The next chunk into `buffer`; 0 at the end.
    qsizetype next(std::vector<char>& buffer) {
        buffer.resize(kChunk);
        const zip_int64_t got = zip_fread(file, buffer.data(), buffer.size());
        if (got < 0)
            incorrect();
        entryBytes += got;
        if (entryBytes > declared || (entryBytes > ZipPackage::kRatioFrom &&
                                      entryBytes / compressed > ZipPackage::kMaxRatio))
            tooLarge(name);
        return qsizetype(got);
    }
};

// A large entry is inflated on a second thread while the calling thread hands the chunks
// to the sink in order; the sink runs on the calling thread only. An error on either side
// stops both and is raised here, after the chunks before it reached the sink, as a plain
// loop would.
void inflateAlongside(Inflater& inflater, const std::function<void(const char*, qsizetype)>& sink) {
    constexpr std::size_t kBuffers = 4;
    std::array<std::vector<char>, kBuffers> buffers;
    std::array<qsizetype, kBuffers> sizes{};
    std::deque<std::size_t> empty{0, 1, 2, 3}, full;
    std::mutex mutex;
    std::condition_variable changed;
    bool finished = false, stop = false;
    std::exception_ptr failure;

    std::thread worker([&] {
        for (;;) {
            std::size_t at;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return stop || !empty.empty(); });
                if (stop)
                    break;
                at = empty.front();
                empty.pop_front();
            }
            qsizetype got = 0;
            try {
                got = inflater.next(buffers[at]);
            } catch (...) { // nothing may leave the thread: it is raised again after the join
                const std::lock_guard lock(mutex);
                failure = std::current_exception();
                break;
            }
            const std::lock_guard lock(mutex);
            if (got == 0)
                break;
            sizes[at] = got;
            full.push_back(at);
            changed.notify_all();
        }
        const std::lock_guard lock(mutex);
        finished = true;
        changed.notify_all();
    });
    const auto join = [&](bool stopping) {
        {
            const std::lock_guard lock(mutex);
            stop = stop || stopping;
            changed.notify_all();
        }
        worker.join();
    };
    try {
        for (;;) {
            std::size_t at;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return finished || !full.empty(); });
                if (full.empty())
                    break;
                at = full.front();
                full.pop_front();
            }
            sink(buffers[at].data(), sizes[at]);
            const std::lock_guard lock(mutex);
            empty.push_back(at);
            changed.notify_all();
        }
    } catch (...) { // whatever the sink throws: the worker is joined before it passes on
        join(true);
        throw;
    }
    join(false);
    if (failure)
        std::rethrow_exception(failure);
}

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
    Inflater inflater{file.get(), name, declared, compressed};
    if (declared >= kThreadFrom) {
        inflateAlongside(inflater, sink);
    } else {
        std::vector<char> buffer;
        while (const qsizetype got = inflater.next(buffer))
            sink(buffer.data(), got);
    }
    m_inflated += inflater.entryBytes;
}

QByteArray ZipPackage::readAll(const QString& name) {
    QByteArray out;
    read(name, [&out](const char* data, qsizetype size) { out.append(data, size); });
    return out;
}
