/*
 * Turns tables of texts into .xlsx files and reads .xlsx and .xls data back into rows. The export
 * builds the book in a temporary folder, reads it back as bytes and hands those to
 * g_WriteFileAtomic. Both import functions go through ReadBytes, which picks a reader by the
 * leading bytes and not by the file name: ReadXlsx walks the XML parts of a zip archive held in
 * memory, while ReadXlsIsolated has a forked child run ReadXlsFile. Either reader fills one Cells
 * object, and Cells::Emit makes rows of it once the reader has returned ok. Errors travel as
 * workbook::Error codes, where ok is zero.
 */
#include "extlib/workbook/workbook.h"
#include "platform/core/fileio.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <freexl.h>
#include <minizip/unzip.h>
#include <pugixml.hpp>
#include <xlsxwriter.h>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <map>
#include <memory>

// Writing ------------------------------------------------------------------------------------

namespace {

// Column width in character units: a CJK character is two.
double TextWidth(const QString& s)
{
    double w = 0;
    // A code unit from 0x2E80 up counts double, so "A表" is 1 + 2 = 3 units wide.
    for (QChar c : s)
        w += c.unicode() >= 0x2E80 ? 2.0 : 1.0;
    return w;
}

}  // namespace

int g_WriteWorkbook(const QString& path, const CStringArrayList& rows)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return workbook::writeFailed;
    const QByteArray tmp = dir.filePath(QStringLiteral("book.xlsx")).toLocal8Bit();
    lxw_workbook_options options{};
    options.constant_memory = LXW_FALSE;
    const QByteArray tmpDir = dir.path().toLocal8Bit();
    options.tmpdir = const_cast<char*>(tmpDir.constData());
    lxw_workbook* book = workbook_new_opt(tmp.constData(), &options);
    if (!book)
        return workbook::writeFailed;
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    lxw_format* text = workbook_add_format(book);
    // The @ format marks the cells as text, so that digits such as 007 are not turned into a
    // number when a cell is edited.
    format_set_num_format(text, "@");
    format_set_align(text, LXW_ALIGN_CENTER);
    std::vector<double> widths;
    bool failed = !sheet;
    for (size_t r = 0; r < rows.size() && !failed; ++r) {
        // Rows or columns over the caps fail the whole export, while a text that is too long is
        // only cut to kMaxCellChars.
        if (r >= size_t(workbook::kMaxRows) || rows[r].size() > workbook::kMaxColumns) {
            failed = true;
            break;
        }
        for (int c = 0; c < rows[r].size(); ++c) {
            const QByteArray utf8 = rows[r][c].left(workbook::kMaxCellChars).toUtf8();
            if (worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c), utf8.constData(), text) != LXW_NO_ERROR) {
                failed = true;
                break;
            }
            if (size_t(c) >= widths.size())
                widths.resize(size_t(c) + 1, 0);
            widths[size_t(c)] = std::max(widths[size_t(c)], TextWidth(rows[r][c]));
        }
    }
    // Two units are added as a margin, and 255 is the widest column Excel takes: 10 units give 12,
    // 300 give 255. The column gets the format too, so its unfilled cells are text as well.
    for (size_t c = 0; c < widths.size() && !failed; ++c)
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), std::min(255.0, widths[c] + 2), text);
    // workbook_close stands first because it must run even after a failure: it frees the book as
    // well as writing the file. With the operands swapped, a failed export would leak the book.
    if (workbook_close(book) != LXW_NO_ERROR || failed)
        return workbook::writeFailed;
    QByteArray bytes;
    if (!g_ReadWholeFile(QString::fromLocal8Bit(tmp), bytes, workbook::kMaxFileBytes * 4))
        return workbook::writeFailed;
    return g_WriteFileAtomic(path, bytes) ? workbook::ok : workbook::writeFailed;
}

// Reading ------------------------------------------------------------------------------------

namespace {

// A table being collected: cells by (row, column), with the used range.
struct Cells {
    std::map<std::pair<int, int>, QString> texts;
    // The start values mean that no cell is stored yet: the first Put moves all four, and a maxRow
    // still at -1 tells Emit that the sheet is empty. The bounds are inclusive.
    int minRow = INT_MAX, maxRow = -1, minCol = INT_MAX, maxCol = -1;
    bool overflow = false;

    // Stores one cell and widens the used range, even for an empty text; a second cell at the same
    // place replaces the first. A cell outside the caps is dropped and sets overflow, which
    // nothing clears again.
    void Put(int row, int col, QString text)
    {
        if (row < 0 || col < 0 || row >= workbook::kMaxRows || col >= workbook::kMaxColumns ||
            qint64(texts.size()) >= workbook::kMaxCells) {
            overflow = true;
            return;
        }
        if (text.size() > workbook::kMaxCellChars)
            text.truncate(workbook::kMaxCellChars);
        minRow = std::min(minRow, row);
        maxRow = std::max(maxRow, row);
        minCol = std::min(minCol, col);
        maxCol = std::max(maxCol, col);
        texts[{row, col}] = std::move(text);
    }

    // Appends to rows and leaves those already there in place. Columns count from minCol, not from
    // column A: with cells only in B2 and D3 the range is two rows of three columns, and a
    // columnCount of 2 keeps B and C. The second row begins with an empty cell there, so it stays
    // only with keepEmptyFirst. A columnCount wider than the range pads with empty texts.
    int Emit(CStringArrayList& rows, int columnCount, bool keepEmptyFirst) const
    {
        if (overflow)
            return workbook::tooLarge;
        if (maxRow < 0)
            return workbook::ok;   // an empty sheet
        const int cols = columnCount >= 0 ? columnCount : maxCol - minCol + 1;
        // Bounds the table to be built, not just the cells stored: two cells at A1 and XFD1048576
        // would span 1048576 x 16384 places. The max with 1 limits the number of rows even when
        // columnCount is 0.
        if (qint64(maxRow - minRow + 1) * std::max(cols, 1) > workbook::kMaxCells)
            return workbook::tooLarge;
        CStringArrayList out;
        for (int r = minRow; r <= maxRow; ++r) {
            QStringList row;
            row.reserve(cols);
            for (int c = 0; c < cols; ++c) {
                const auto it = texts.find({r, minCol + c});
                // Gaps become empty texts. Trimming happens here, before the test below, so a
                // first cell of blanks alone counts as empty.
                row << (it == texts.end() ? QString() : it->second.trimmed());
            }
            if (keepEmptyFirst || (!row.isEmpty() && !row.first().isEmpty()))
                out.push_back(std::move(row));
        }
        for (auto& row : out)
            rows.push_back(std::move(row));
        return workbook::ok;
    }
};

// A number as its shortest text: 12 as "12", 0.5 as "0.5".
QString NumberText(double v)
{
    // Fifteen significant digits drop the noise of binary fractions: a stored 0.30000000000000004
    // comes out as 0.3.
    return QString::number(v, 'g', 15);
}

// "B12" -> row 11, column 1; false for anything else.
bool ParseCellRef(const char* ref, int& row, int& col)
{
    // The letters are base 26 digits running from 1 to 26, hence the minus 1 at the end: "AA10"
    // gives c = 1 * 26 + 1 = 27 and so column 26, row 9. At most three letters and seven digits
    // keep both sums inside an int; the sheet caps are left to Cells::Put. On a refusal row and
    // col keep their values.
    int c = 0, r = 0, letters = 0, digits = 0;
    const char* p = ref;
    for (; *p >= 'A' && *p <= 'Z'; ++p) {
        if (++letters > 3)
            return false;
        c = c * 26 + (*p - 'A' + 1);
    }
    for (; *p >= '0' && *p <= '9'; ++p) {
        if (++digits > 7)
            return false;
        r = r * 10 + (*p - '0');
    }
    if (*p || !letters || !digits || !r)
        return false;
    row = r - 1;
    col = c - 1;
    return true;
}

// A zip archive over bytes in memory, for minizip.
struct MemZip {
    const QByteArray* bytes;
    qint64 pos = 0;
};

// There is no file behind the archive: the MemZip passed as opaque is itself the stream, so the
// name and the mode are ignored and ZClose has nothing to release.
voidpf ZOpen(voidpf opaque, const void*, int) { return opaque; }
uLong ZRead(voidpf, voidpf stream, void* buf, uLong size)
{
    auto* z = static_cast<MemZip*>(stream);
    // Delivers at most what is left: with 100 bytes and pos at 90, a request for 64 copies 10, and
    // the next one returns 0.
    const qint64 n = std::min<qint64>(qint64(size), z->bytes->size() - z->pos);
    if (n <= 0)
        return 0;
    std::memcpy(buf, z->bytes->constData() + z->pos, size_t(n));
    z->pos += n;
    return uLong(n);
}
uLong ZWrite(voidpf, voidpf, const void*, uLong) { return 0; }
ZPOS64_T ZTell(voidpf, voidpf stream) { return ZPOS64_T(static_cast<MemZip*>(stream)->pos); }
long ZSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto* z = static_cast<MemZip*>(stream);
    qint64 base = 0;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_CUR: base = z->pos; break;
    case ZLIB_FILEFUNC_SEEK_END: base = z->bytes->size(); break;
    default: break;
    }
    const qint64 to = base + qint64(offset);
    if (offset > ZPOS64_T(workbook::kMaxFileBytes) || to < 0 || to > z->bytes->size())
        return -1;
    z->pos = to;
    return 0;
}
int ZClose(voidpf, voidpf) { return 0; }
int ZError(voidpf, voidpf) { return 0; }

class ZipReader {
public:
    // The callbacks reach the data through a pointer to m_zip, so the reader must stay where it
    // was built while the archive is open, and bytes must outlive it.
    explicit ZipReader(const QByteArray& bytes) : m_zip{&bytes}
    {
        zlib_filefunc64_def f{};
        f.zopen64_file = ZOpen;
        f.zread_file = ZRead;
        f.zwrite_file = ZWrite;
        f.ztell64_file = ZTell;
        f.zseek64_file = ZSeek;
        f.zclose_file = ZClose;
        f.zerror_file = ZError;
        f.opaque = &m_zip;
        m_file = unzOpen2_64(nullptr, &f);
        unz_global_info64 info{};
        if (m_file && (unzGetGlobalInfo64(m_file, &info) != UNZ_OK || info.number_entry > ZPOS64_T(workbook::kMaxParts))) {
            unzClose(m_file);
            m_file = nullptr;
        }
    }
    ~ZipReader()
    {
        if (m_file)
            unzClose(m_file);
    }
    bool IsOpen() const { return m_file != nullptr; }

    // The uncompressed part, or an error: missing (notWorkbook), over the cap (tooLarge) or damaged.
    int Read(const QString& name, QByteArray& out)
    {
        out.clear();
        if (unzLocateFile(m_file, name.toUtf8().constData(), 0) != UNZ_OK)
            return workbook::notWorkbook;
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(m_file, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            return workbook::notWorkbook;
        if (info.uncompressed_size > ZPOS64_T(workbook::kMaxPartBytes))
            return workbook::tooLarge;
        if (unzOpenCurrentFile(m_file) != UNZ_OK)
            return workbook::notWorkbook;
        // The stated size is not trusted: reading stops at the cap whatever the header says.
        char buf[65536];
        int n;
        while ((n = unzReadCurrentFile(m_file, buf, sizeof buf)) > 0) {
            // Tested before the append, so out never grows past the cap. After an error out may
            // still hold the first part of the data.
            if (out.size() + n > workbook::kMaxPartBytes) {
                unzCloseCurrentFile(m_file);
                return workbook::tooLarge;
            }
            out.append(buf, n);
        }
        // minizip compares the checksum of a fully read part when it is closed, so damage can show
        // up here although each read succeeded.
        const int closed = unzCloseCurrentFile(m_file);
        return n < 0 || closed != UNZ_OK ? workbook::notWorkbook : workbook::ok;
    }

private:
    MemZip m_zip;
    unzFile m_file = nullptr;
};

int ParseXml(const QByteArray& bytes, pugi::xml_document& doc)
{
    // load_buffer parses a copy of its own, so the caller may reuse the byte array for the next
    // part while the document lives.
    return doc.load_buffer(bytes.constData(), size_t(bytes.size())) ? workbook::ok : workbook::notWorkbook;
}

// The text of a shared string or an inline string: its runs joined, phonetic runs left out.
QString RunText(const pugi::xml_node& si)
{
    QString s;
    for (pugi::xml_node c : si.children()) {
        if (std::strcmp(c.name(), "t") == 0)
            s += QString::fromUtf8(c.child_value());
        else if (std::strcmp(c.name(), "r") == 0)
            s += QString::fromUtf8(c.child("t").child_value());
        if (s.size() > workbook::kMaxCellChars)
            break;
    }
    return s;
}

// Finds the sheet in steps: its place in the workbook part gives an r:id, the relationships part
// turns that id into a target, and the target names the part with the rows. Sheets count from 1,
// so a sheetNumber of 0 matches none and ends as noSheet. Shared strings are loaded before the
// sheet because its cells refer to them by index.
int ReadXlsx(const QByteArray& bytes, int sheetNumber, Cells& cells)
{
    ZipReader zip(bytes);
    if (!zip.IsOpen())
        return workbook::notWorkbook;
    QByteArray part;
    pugi::xml_document book, rels;
    if (int e = zip.Read(QStringLiteral("xl/workbook.xml"), part); e || (e = ParseXml(part, book)))
        return e;
    if (int e = zip.Read(QStringLiteral("xl/_rels/workbook.xml.rels"), part); e || (e = ParseXml(part, rels)))
        return e;
    int n = 0;
    QString target;
    for (pugi::xml_node s : book.child("workbook").child("sheets").children("sheet")) {
        if (++n != sheetNumber)
            continue;
        const char* id = s.attribute("r:id").value();
        for (pugi::xml_node r : rels.child("Relationships").children("Relationship"))
            if (std::strcmp(r.attribute("Id").value(), id) == 0)
                target = QString::fromUtf8(r.attribute("Target").value());
        break;
    }
    if (target.isEmpty())
        return workbook::noSheet;
    // A leading slash means the archive root, anything else the xl folder:
    // "/xl/worksheets/sheet1.xml" and "worksheets/sheet1.xml" both give
    // "xl/worksheets/sheet1.xml".
    target = target.startsWith(QLatin1Char('/')) ? target.mid(1) : QStringLiteral("xl/") + target;
    if (target.contains(QLatin1String("..")))
        return workbook::notWorkbook;

    std::vector<QString> shared;
    // A book need not have this part. When it cannot be read the list stays empty, and a cell that
    // points into it is refused below.
    if (zip.Read(QStringLiteral("xl/sharedStrings.xml"), part) == workbook::ok) {
        pugi::xml_document sst;
        if (const int e = ParseXml(part, sst))
            return e;
        for (pugi::xml_node si : sst.child("sst").children("si")) {
            if (qint64(shared.size()) >= workbook::kMaxCells)
                return workbook::tooLarge;
            shared.push_back(RunText(si));
        }
    }
    pugi::xml_document sheet;
    if (int e = zip.Read(target, part); e || (e = ParseXml(part, sheet)))
        return e;
    int rowNo = -1;
    for (pugi::xml_node row : sheet.child("worksheet").child("sheetData").children("row")) {
        // The r attribute is optional: r="5" gives rowNo 4, and a row without it follows the
        // previous one. Cells work the same way, with colNo restarting in each row; a reference on
        // the cell overrides the row number as well.
        rowNo = row.attribute("r") ? row.attribute("r").as_int() - 1 : rowNo + 1;
        int colNo = -1;
        for (pugi::xml_node c : row.children("c")) {
            int r = rowNo, col = colNo + 1;
            if (c.attribute("r") && !ParseCellRef(c.attribute("r").value(), r, col))
                return workbook::notWorkbook;
            colNo = col;
            const char* type = c.attribute("t").value();
            const pugi::xml_node v = c.child("v");
            QString text;
            if (std::strcmp(type, "inlineStr") == 0)
                text = RunText(c.child("is"));
            else if (!v)
                continue;   // a formatted cell without a value
            else if (std::strcmp(type, "s") == 0) {
                // An empty v yields the largest value, which fails the range test like any other
                // index past the end.
                const unsigned long k = v.text().as_ullong(~0ull);
                if (k >= shared.size())
                    return workbook::notWorkbook;
                text = shared[k];
            } else if (std::strcmp(type, "b") == 0)
                text = v.text().as_int() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            else if (std::strcmp(type, "str") == 0 || std::strcmp(type, "e") == 0)
                text = QString::fromUtf8(v.child_value());
            else {
                // Without one of the types above the value is taken for a number; what does not
                // parse as one is kept as written.
                bool ok = false;
                const double d = QString::fromUtf8(v.child_value()).trimmed().toDouble(&ok);
                text = ok ? NumberText(d) : QString::fromUtf8(v.child_value());
            }
            cells.Put(r, col, std::move(text));
            if (cells.overflow)
                return workbook::tooLarge;
        }
    }
    return workbook::ok;
}

int ReadXlsFile(const QString& path, int sheetNumber, Cells& cells)
{
    const void* handle = nullptr;
    if (freexl_open(QFile::encodeName(path).constData(), &handle) != FREEXL_OK) {
        if (handle)
            freexl_close(handle);
        return workbook::notWorkbook;
    }
    std::unique_ptr<const void, int (*)(const void*)> guard(handle, freexl_close);
    unsigned int sheets = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK)
        return workbook::notWorkbook;
    if (sheetNumber < 1 || unsigned(sheetNumber) > sheets)
        return workbook::noSheet;
    if (freexl_select_active_worksheet(handle, unsigned(sheetNumber - 1)) != FREEXL_OK)
        return workbook::notWorkbook;
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (freexl_worksheet_dimensions(handle, &rows, &cols) != FREEXL_OK)
        return workbook::notWorkbook;
    if (rows > unsigned(workbook::kMaxRows) || qint64(rows) * cols > workbook::kMaxCells)
        return workbook::tooLarge;
    for (unsigned r = 0; r < rows; ++r)
        for (unsigned c = 0; c < cols; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(handle, r, static_cast<unsigned short>(c), &v) != FREEXL_OK)
                return workbook::notWorkbook;
            QString text;
            // Dates and times come from the library as text, like strings. Other types, empty
            // cells among them, are skipped and so do not widen the used range.
            switch (v.type) {
            case FREEXL_CELL_INT: text = QString::number(v.value.int_value); break;
            case FREEXL_CELL_DOUBLE: text = NumberText(v.value.double_value); break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME: text = QString::fromUtf8(v.value.text_value); break;
            default: continue;
            }
            cells.Put(int(r), int(c), std::move(text));
            if (cells.overflow)
                return workbook::tooLarge;
        }
    return workbook::ok;
}

// libfreexl reads past its own buffers on some damaged files (README, known faults), so an .xls
// file is read in a child process: the child sends the cells through a pipe and ends; a child that
// crashes, hangs past the limit or sends more than the caps allow refuses the file and leaves this
// process whole. The child reads the very bytes this process read and checked: a sealed anonymous
// file it inherits, never the path again (which could meanwhile name another file or a FIFO).
void PutU32(QByteArray& out, std::uint32_t v)
{
    // Host byte order will do, since both ends of the pipe run on one machine and u32 in
    // ReadXlsIsolated copies the bytes back the same way.
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

bool WriteAll(int fd, const QByteArray& b)
{
    qsizetype done = 0;
    while (done < b.size()) {
        const ssize_t n = ::write(fd, b.constData() + done, size_t(b.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// An anonymous in-memory file holding the bytes, sealed against any change; -1 on failure.
int SealedCopy(const QByteArray& bytes)
{
    const int fd = ::memfd_create("workbook", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return -1;
    // The bytes must be written before the seals go on, as F_SEAL_WRITE would refuse them.
    // F_SEAL_SEAL then fixes the set of seals itself.
    if (!WriteAll(fd, bytes) ||
        ::fcntl(fd, F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The answer is three 32-bit numbers, the error code, the overflow flag and the count of cells,
// followed for each cell by row, column, byte length and the UTF-8 text. A sheet with only "abc"
// in A1 makes 12 + 12 + 3 = 27 bytes.
int ReadXlsIsolated(const QByteArray& bytes, int sheetNumber, Cells& cells)
{
    // Covers the headers of kMaxCells cells, 4194304 x 12 bytes = 48 MiB, and leaves about 16 MiB
    // for their texts.
    constexpr qint64 kMaxAnswer = 64 * 1024 * 1024;
    constexpr int kLimitMs = 30000;
    const int copy = SealedCopy(bytes);
    if (copy < 0)
        return workbook::unreadable;
    // The library opens files by name only: the child names its inherited descriptor.
    const QByteArray file = "/proc/self/fd/" + QByteArray::number(copy);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        ::close(copy);
        return workbook::unreadable;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(copy);
        ::close(fds[0]);
        ::close(fds[1]);
        return workbook::unreadable;
    }
    // This branch ends in _exit, so the child neither returns into the caller's code nor runs the
    // exit handlers it inherited from the parent.
    if (pid == 0) {
        ::close(fds[0]);
        Cells local;
        // Opening the name under /proc/self/fd starts at offset 0, although SealedCopy left its
        // own descriptor at the end of the data.
        const int e = ReadXlsFile(QFile::decodeName(file), sheetNumber, local);
        QByteArray out;
        PutU32(out, std::uint32_t(e));
        PutU32(out, std::uint32_t(local.overflow));
        PutU32(out, std::uint32_t(local.texts.size()));
        for (const auto& [at, text] : local.texts) {
            const QByteArray u = text.toUtf8();
            PutU32(out, std::uint32_t(at.first));
            PutU32(out, std::uint32_t(at.second));
            PutU32(out, std::uint32_t(u.size()));
            out += u;
        }
        ::_exit(WriteAll(fds[1], out) ? 0 : 1);
    }
    ::close(fds[1]);
    ::close(copy);
    QByteArray answer;
    bool whole = true;
    QElapsedTimer clock;
    clock.start();
    // Reads until the end of data, which arrives only because the parent closed its own write end
    // above; otherwise poll would wait out the limit after the child had gone.
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        // The limit covers the whole transfer and not a single wait: after 29 seconds only 1000 ms
        // are left. The clamp to 0 matters because poll takes a negative time as no limit.
        const int left = int(std::max<qint64>(0, kLimitMs - clock.elapsed()));
        const int r = ::poll(&p, 1, left);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0) {
            whole = false;   // hung
            break;
        }
        char buf[65536];
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        answer.append(buf, n);
        if (answer.size() > kMaxAnswer) {
            whole = false;
            break;
        }
    }
    ::close(fds[0]);
    if (!whole)
        ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal has not exited, so a crash is caught here even if its data looks
    // complete.
    if (!whole || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return workbook::notWorkbook;
    qsizetype at = 0;
    const auto u32 = [&](std::uint32_t& v) {
        if (answer.size() - at < qsizetype(sizeof v))
            return false;
        std::memcpy(&v, answer.constData() + at, sizeof v);
        at += qsizetype(sizeof v);
        return true;
    };
    std::uint32_t e = 0, overflow = 0, count = 0;
    if (!u32(e) || !u32(overflow) || !u32(count))
        return workbook::notWorkbook;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t row = 0, col = 0, len = 0;
        // The length is compared with what is left before the text is used, so a wrong count or
        // length ends as notWorkbook and not as a read past the answer.
        if (!u32(row) || !u32(col) || !u32(len) || answer.size() - at < qsizetype(len))
            return workbook::notWorkbook;
        // Clamping keeps a large number from turning negative in the cast; Put then sets overflow
        // for it.
        cells.Put(int(std::min<std::uint32_t>(row, INT_MAX)), int(std::min<std::uint32_t>(col, INT_MAX)),
                  QString::fromUtf8(answer.constData() + at, qsizetype(len)));
        at += qsizetype(len);
    }
    if (overflow)
        cells.overflow = true;
    return int(e);
}

bool IsZip(const QByteArray& b) { return b.startsWith("PK\x03\x04"); }
bool IsCompoundFile(const QByteArray& b) { return b.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"); }

int ReadBytes(const QByteArray& bytes, CStringArrayList& rows, int sheetNumber, int columnCount, bool keepEmptyFirst)
{
    if (bytes.size() > workbook::kMaxFileBytes)
        return workbook::tooLarge;
    Cells cells;
    int e;
    if (IsZip(bytes))
        e = ReadXlsx(bytes, sheetNumber, cells);
    else if (IsCompoundFile(bytes))
        e = ReadXlsIsolated(bytes, sheetNumber, cells);
    else
        return workbook::notWorkbook;
    // rows has not been touched yet, so an error leaves the caller's table as it was.
    if (e)
        return e;
    return cells.Emit(rows, columnCount, keepEmptyFirst);
}

}  // namespace

int g_ReadWorkbookBytes(const QByteArray& bytes, CStringArrayList& rows, int sheetNumber, int columnCount,
                        bool keepEmptyFirst)
{
    return ReadBytes(bytes, rows, sheetNumber, columnCount, keepEmptyFirst);
}

int g_ReadWorkbook(const QString& path, CStringArrayList& rows, int sheetNumber, int columnCount, bool keepEmptyFirst)
{
    const QFileInfo fi(path);
    if (!fi.exists())
        return workbook::missing;
    if (fi.size() > workbook::kMaxFileBytes)
        return workbook::tooLarge;
    QByteArray bytes;
    if (!g_ReadWholeFile(path, bytes, workbook::kMaxFileBytes))
        return workbook::unreadable;
    return ReadBytes(bytes, rows, sheetNumber, columnCount, keepEmptyFirst);
}
