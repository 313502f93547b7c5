// The container, its ".z" form, the ZIP form and the older ZLIB archive: what the writer lays
// down, and that the readers refuse whatever a damaged or hostile file holds.
#include "files/Container.h"

#include "FilesTestUtil.h"
#include "foundation/Files.h"
#include "files/ZipManager.h"

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

namespace quillora {
namespace {

namespace fs = std::filesystem;
using test::FolderContents;
using test::PutU32;
using test::ReadBytes;
using test::WriteBytes;

std::string Zlib(const std::string& data, int level = Z_DEFAULT_COMPRESSION)
{
    auto z = DeflateZlib(std::as_bytes(std::span(data.data(), data.size())), level);
    return std::string(reinterpret_cast<const char*>(z.data()), z.size());
}

std::string Entry(const std::string& folder, const std::string& name, const std::string& data, std::uint32_t declared,
                  const std::string& z)
{
    std::string s;
    s.push_back(char(folder.size()));
    s += folder;
    s.push_back(char(name.size()));
    s += name;
    PutU32(s, declared);
    PutU32(s, std::uint32_t(z.size()));
    (void)data;
    return s + z;
}
std::string Entry(const std::string& folder, const std::string& name, const std::string& data)
{
    return Entry(folder, name, data, std::uint32_t(data.size()), Zlib(data));
}

// A little document: information at the top, two maps in a layer folder.
void MakeDocumentFolder(const fs::path& root)
{
    std::mt19937 rng(5);
    std::string map(4096, '\0');
    for (char& c : map) c = char(rng() % 7);
    WriteBytes(root / "ArtworkInfo.ini", "[Main]\r\nFileVersion=11\r\n");
    WriteBytes(root / "Ly00" / "Ly0PaintMap.raw", map);
    WriteBytes(root / "Ly00" / "Ly0FlowMap.raw", std::string(3000, 'x'));
}

TEST(Container, PacksEntriesAsLaidDownAndUnpacksThemBack)
{
    TTempDir dir;
    const fs::path src = fs::path(dir.Path()) / "src", doc = fs::path(dir.Path()) / "a.qaw";
    MakeDocumentFolder(src);
    PackFolderToContainer(src.string(), doc.string(), Z_DEFAULT_COMPRESSION);

    const std::string bytes = ReadBytes(doc);
    // No header: the first entry starts at byte 0 with its empty folder field.
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes.substr(2, std::size_t(bytes[1])), "ArtworkInfo.ini");
    auto reader = TArchiveReader::Open(doc.string());
    EXPECT_EQ(reader->Form(), TArchiveForm::afContainer);
    ASSERT_EQ(reader->Entries().size(), 3u);
    EXPECT_EQ(reader->Entries()[0].Folder, "");
    EXPECT_EQ(reader->Entries()[1].Folder, "Ly00\\");
    EXPECT_EQ(reader->Entries()[1].Name, "Ly0FlowMap.raw");

    const fs::path out = fs::path(dir.Path()) / "out";
    fs::create_directory(out);
    UnpackArchive(*reader, out.string(), {});
    EXPECT_EQ(FolderContents(out), FolderContents(src));
}

// Large data deflates in pieces on several threads into one ordinary zlib stream: any inflater
// reads it back, the header and checksum hold, and the bytes do not depend on the thread count.
TEST(Container, DeflatedPiecesMakeOneStreamWhateverTheThreads)
{
    std::mt19937 rng(11);
    for (const std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(1) << 20, (std::size_t(1) << 20) + 1,
                                   std::size_t(3.5 * (1 << 20))}) {
        std::string data(size, '\0');
        for (std::size_t i = 0; i < size; ++i) data[i] = char(i % 997 < 500 ? rng() % 4 : i % 13);
        const auto bytes = std::as_bytes(std::span(data.data(), data.size()));
        for (const int level : {0, 1, Z_DEFAULT_COMPRESSION, 9}) {
            const auto one = DeflateZlib(bytes, level, 1), four = DeflateZlib(bytes, level, 4);
            EXPECT_EQ(one, four) << size << " bytes at level " << level;
            std::string back(size, '\1');
            uLongf backSize = uLongf(size);
            ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(back.data()), &backSize,
                                 reinterpret_cast<const Bytef*>(four.data()), uLong(four.size())), Z_OK)
                << size << " bytes at level " << level;
            EXPECT_EQ(backSize, size);
            EXPECT_TRUE(back == data) << size << " bytes at level " << level;
        }
    }
}

// Entries unpack on several threads, yet a document with two damaged entries is refused naming
// the first of them, as an unpacking in order would.
TEST(Container, ParallelUnpackingNamesTheFirstDamagedEntry)
{
    TTempDir dir;
    std::mt19937 rng(3);
    std::string doc;
    for (int i = 0; i < 12; ++i) {
        std::string map(1u << 18, '\0');
        for (char& c : map) c = char(rng() % 5);
        const std::string name = "Ly0Map" + std::to_string(i) + ".raw";
        doc += i == 4 || i == 9 ? Entry("Ly00\\", name, map, std::uint32_t(map.size()), std::string(200, '\x55'))
                                : Entry("Ly00\\", name, map);
    }
    const fs::path path = fs::path(dir.Path()) / "d.qaw", out = fs::path(dir.Path()) / "out";
    WriteBytes(path, doc);
    fs::create_directory(out);
    auto reader = TArchiveReader::Open(path.string());
    ASSERT_TRUE(reader->ReadsConcurrently());
    std::string message;
    try {
        UnpackArchive(*reader, out.string(), {});
    } catch (const EBadContainerError& e) {
        message = e.what();
    }
    EXPECT_NE(message.find("Ly0Map4.raw"), std::string::npos) << message;
    EXPECT_FALSE(fs::exists(out / "Ly00" / "Ly0Map4.raw")) << "a failed entry leaves no partial file";
}

TEST(Container, EmptyFolderPacksIntoEmptyFileWithoutEntries)
{
    TTempDir dir;
    const fs::path src = fs::path(dir.Path()) / "src", doc = fs::path(dir.Path()) / "e.qaw";
    fs::create_directory(src);
    PackFolderToContainer(src.string(), doc.string(), Z_DEFAULT_COMPRESSION);
    EXPECT_EQ(fs::file_size(doc), 0u);
    EXPECT_TRUE(TArchiveReader::Open(doc.string())->Entries().empty());
}

TEST(Container, StoredEntriesAreZlibStreamsOfStoredBlocks)
{
    TTempDir dir;
    const fs::path src = fs::path(dir.Path()) / "src", doc = fs::path(dir.Path()) / "s.qaw";
    const std::string data(10000, 'q');
    WriteBytes(src / "Overlay.raw", data);
    PackFolderToContainer(src.string(), doc.string(), 0);
    auto reader = TArchiveReader::Open(doc.string());
    ASSERT_EQ(reader->Entries().size(), 1u);
    EXPECT_GT(reader->Entries()[0].CompressedSize, data.size());
    EXPECT_LT(reader->Entries()[0].CompressedSize, data.size() + 64);
    EXPECT_EQ(reader->ExtractToMemory(0, data.size()), data);
}

// A name that cannot be stored whole fails the packing: cutting it would store another file.
TEST(Container, LongNameFailsThePackingAndKeepsTheOldDocument)
{
    TTempDir dir;
    const fs::path src = fs::path(dir.Path()) / "src", doc = fs::path(dir.Path()) / "l.qaw";
    WriteBytes(src / (std::string(250, 'n') + ".raw"), "abc");  // 254 bytes: fits
    WriteBytes(doc, "old document");
    EXPECT_NO_THROW(PackFolderToContainer(src.string(), doc.string(), 1));
    WriteBytes(doc, "old document");
    fs::create_directories(src / std::string(255, 'f'));  // folder field with its "\": 256 bytes
    WriteBytes(src / std::string(255, 'f') / "x.raw", "abc");
    try {
        PackFolderToContainer(src.string(), doc.string(), 1);
        ADD_FAILURE() << "a 256-byte folder field was packed";
    } catch (const EQuilloraError& e) {
        EXPECT_NE(std::string(e.what()).find("at most 255 bytes"), std::string::npos) << e.what();
    }
    EXPECT_EQ(ReadBytes(doc), "old document");
    EXPECT_EQ(TFileAside::CountTemporaries(doc.string()), 0);
}

TEST(Container, UnreadableFileFailsThePacking)
{
    TTempDir dir;
    const fs::path src = fs::path(dir.Path()) / "src", doc = fs::path(dir.Path()) / "u.qaw";
    WriteBytes(src / "ArtworkInfo.ini", "x");
    fs::create_directories(src / "Ly00");
    fs::create_symlink(src / "gone.raw", src / "Ly00" / "Ly0PaintMap.raw");  // opens for nobody, root included
    WriteBytes(doc, "old document");
    EXPECT_THROW(PackFolderToContainer(src.string(), doc.string(), 1), EQuilloraError);
    EXPECT_EQ(ReadBytes(doc), "old document");
}

TEST(Container, CompressedDumpHoldsOneEntryAndReplacesTheRawFile)
{
    TTempDir dir;
    const fs::path base = fs::path(dir.Path()) / "Ly0DryMaskMap";
    std::string raw(8, '\0');
    raw += std::string(5000, '\x7f');
    WriteBytes(base.string() + ".raw", raw);
    CompressDumpFile(base.string());
    EXPECT_FALSE(fs::exists(base.string() + ".raw"));
    auto reader = TArchiveReader::Open(base.string() + ".z");
    ASSERT_EQ(reader->Entries().size(), 1u);
    EXPECT_EQ(reader->Entries()[0].Folder, "");
    EXPECT_EQ(reader->Entries()[0].Name, "Ly0DryMaskMap.raw");
    EXPECT_EQ(reader->Entries()[0].Size, raw.size());
    const std::string out = DecompressDumpFile(base.string() + ".z", dir.Path(), 1 << 20);
    EXPECT_EQ(ReadBytes(out), raw);
    // A ".z" whose entry is named after another dump is refused.
    fs::rename(base.string() + ".z", fs::path(dir.Path()) / "Other.z");
    EXPECT_THROW(DecompressDumpFile((fs::path(dir.Path()) / "Other.z").string(), dir.Path(), 1 << 20), EBadContainerError);
}

// ---- hostile and damaged files

struct THostileCase {
    const char* Name;
    std::string Bytes;
    const char* Problem;  // a part of the message
};
std::ostream& operator<<(std::ostream& os, const THostileCase& c) { return os << c.Name; }

std::vector<THostileCase> HostileCases()
{
    const std::string ok = Entry("", "ArtworkInfo.ini", "[Main]\r\n");
    const std::string map(20000, 'm');
    // Declares a small size, inflates to 64 MiB of zeros.
    const std::string bomb = Zlib(std::string(64u << 20, '\0'), 9);
    std::vector<THostileCase> cases = {
        {"DotDotFolder", ok + Entry("..\\", "evil.raw", "x"), "not a plain relative name"},
        {"DotDotName", ok + Entry("", "..", "x"), "not a plain relative name"},
        {"SlashInName", ok + Entry("", "../../evil.raw", "x"), "not a plain relative name"},
        {"AbsoluteName", ok + Entry("", "/tmp/evil.raw", "x"), "not a plain relative name"},
        {"AbsoluteFolder", ok + Entry("/tmp\\", "evil.raw", "x"), "not a plain relative name"},
        {"NestedFolder", ok + Entry("Ly00\\..\\", "evil.raw", "x"), "not a plain relative name"},
        {"ControlCharacter", ok + Entry("", "a\nb.raw", "x"), "not a plain relative name"},
        {"EmptyName", ok + Entry("", "", "x"), "not a plain relative name"},
        {"Duplicate", ok + ok, "appears twice"},
        {"FourGiBDeclared", ok + Entry("Ly00\\", "Ly0PaintMap.raw", map, 0xFFFFFFFFu, Zlib(map)), "more than the"},
        {"ZlibBomb", ok + Entry("Ly00\\", "Ly0PaintMap.raw", "", 4096, bomb), "more than its declared"},
        {"ShortInflation", ok + Entry("Ly00\\", "Ly0PaintMap.raw", map, 30000, Zlib(map)), "of its declared"},
        {"GarbageStream", ok + Entry("Ly00\\", "Ly0PaintMap.raw", map, 20000, std::string(100, '\x55')), "damaged"},
        {"TrailingBytesInStream", ok + Entry("Ly00\\", "Ly0PaintMap.raw", map, 20000, Zlib(map) + "junk"),
         "follows the end"},
    };
    // Cut at every entry boundary but the last and inside each header and stream.
    const std::string whole = ok + Entry("Ly00\\", "Ly0PaintMap.raw", map);
    for (std::size_t cut : {std::size_t(1), std::size_t(3), ok.size() - 5, ok.size() + 1, ok.size() + 8, whole.size() - 1}) {
        cases.push_back({"", whole.substr(0, cut), "ends inside"});
    }
    static std::vector<std::string> names;
    names.clear();
    for (std::size_t i = 0; i < cases.size(); ++i)
        if (cases[i].Name[0] == '\0') names.push_back("TruncatedAt" + std::to_string(cases[i].Bytes.size()));
    std::size_t k = 0;
    for (auto& c : cases)
        if (c.Name[0] == '\0') c.Name = names[k++].c_str();
    return cases;
}

class HostileContainer : public ::testing::TestWithParam<THostileCase> {};

// Listing and unpacking refuse the file naming the problem, and nothing lands outside the
// target folder.
TEST_P(HostileContainer, IsRefusedAndWritesNothingOutside)
{
    const THostileCase& c = GetParam();
    TTempDir dir;
    const fs::path doc = fs::path(dir.Path()) / "in" / "h.qaw", out = fs::path(dir.Path()) / "out" / "deep";
    WriteBytes(doc, c.Bytes);
    fs::create_directories(out);
    std::string message;
    try {
        auto reader = TArchiveReader::Open(doc.string());
        UnpackArchive(*reader, out.string(), {nullptr, [](std::string_view, std::string_view) { return 1u << 20; }, 64});
    } catch (const EBadContainerError& e) {
        message = e.what();
    }
    EXPECT_NE(message.find(c.Problem), std::string::npos) << "message: " << message;
    std::size_t files = 0;
    for (const auto& e : fs::recursive_directory_iterator(dir.Path())) files += e.is_regular_file() ? 1 : 0;
    EXPECT_LE(files, 2u) << "only the document and at most the information file it held";
    EXPECT_FALSE(fs::exists(fs::path(dir.Path()) / "evil.raw"));
    EXPECT_FALSE(fs::exists(fs::path(dir.Path()) / "out" / "evil.raw"));
}
INSTANTIATE_TEST_SUITE_P(Files, HostileContainer, ::testing::ValuesIn(HostileCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

// Unpacking refuses names and counts the caller does not expect before extracting anything.
TEST(Container, PolicyRefusesUnexpectedEntriesBeforeWriting)
{
    TTempDir dir;
    const fs::path doc = fs::path(dir.Path()) / "p.qaw", out = fs::path(dir.Path()) / "out";
    WriteBytes(doc, Entry("", "ArtworkInfo.ini", "x") + Entry("", "autorun.sh", "rm -rf"));
    fs::create_directory(out);
    auto reader = TArchiveReader::Open(doc.string());
    TUnpackPolicy policy;
    policy.Accept = [](std::string_view, std::string_view name) { return name.starts_with("ArtworkInfo"); };
    EXPECT_THROW(UnpackArchive(*reader, out.string(), policy), EBadContainerError);
    EXPECT_TRUE(fs::is_empty(out));
    policy.Accept = nullptr;
    policy.MaxEntries = 1;
    EXPECT_THROW(UnpackArchive(*reader, out.string(), policy), EBadContainerError);
    EXPECT_TRUE(fs::is_empty(out));
}

// ---- the older ZLIB archive

std::string LegacyArchive(const std::vector<std::pair<std::string, std::string>>& files)
{
    std::string data, dir;
    std::uint32_t offset = 12;
    for (const auto& [name, bytes] : files) {
        const std::string z = Zlib(bytes);
        std::string entry = name;
        entry.resize(120, '\0');
        PutU32(entry, offset);
        PutU32(entry, std::uint32_t(z.size()));
        PutU32(entry, 6);
        dir += entry;
        data += z;
        offset += std::uint32_t(z.size());
    }
    std::string s = "ZLIB";
    PutU32(s, offset);
    PutU32(s, std::uint32_t(dir.size()));
    return s + data + dir;
}

TEST(LegacyZlibArchive, ListsAndExtractsItsFiles)
{
    TTempDir dir;
    const fs::path doc = fs::path(dir.Path()) / "old.qaw", out = fs::path(dir.Path()) / "out";
    WriteBytes(doc, LegacyArchive({{"ArtworkInfo.txt", "9\n64\n"}, {"PaintMap.raw", std::string(999, 'p')}}));
    fs::create_directory(out);
    auto reader = TArchiveReader::Open(doc.string());
    EXPECT_EQ(reader->Form(), TArchiveForm::afLegacyZlib);
    ASSERT_EQ(reader->Entries().size(), 2u);
    UnpackArchive(*reader, out.string(), {nullptr, [](std::string_view, std::string_view) { return 4096u; }, 8});
    EXPECT_EQ(ReadBytes(out / "PaintMap.raw"), std::string(999, 'p'));
    // Without a declared size the caller's limit bounds the inflation.
    fs::remove_all(out);
    fs::create_directory(out);
    EXPECT_THROW(UnpackArchive(*reader, out.string(), {nullptr, [](std::string_view, std::string_view) { return 100u; }, 8}),
                 EBadContainerError);
}

TEST(LegacyZlibArchive, RefusesADirectoryOutsideTheFile)
{
    TTempDir dir;
    const fs::path doc = fs::path(dir.Path()) / "old.qaw";
    std::string s = LegacyArchive({{"PaintMap.raw", "abc"}});
    s[4] = '\x7f';  // directory offset far beyond the end
    WriteBytes(doc, s);
    EXPECT_THROW(TArchiveReader::Open(doc.string()), EBadContainerError);
}

// ---- the ZIP form

TEST(ZipForm, OutsideToolsListItAndItUnpacksBack)
{
    TTempDir dir;
    const fs::path src = fs::path(dir.Path()) / "src", doc = fs::path(dir.Path()) / "x.qaw";
    MakeDocumentFolder(src);
    PackFolderToZip(src.string(), doc.string());
    int status = 0;
    const std::string listed = test::RunCommand("unzip -Z1 '" + doc.string() + "' 2>&1", status);
    EXPECT_EQ(status, 0) << listed;
    EXPECT_EQ(listed, "ArtworkInfo.ini\nLy00/Ly0FlowMap.raw\nLy00/Ly0PaintMap.raw\n");
    const std::string py = test::RunCommand(
        "python3 -c \"import zipfile,sys; z=zipfile.ZipFile(sys.argv[1]); "
        "print(sum(len(z.read(n)) for n in z.namelist()), z.testzip())\" '" + doc.string() + "' 2>&1", status);
    EXPECT_EQ(status, 0) << py;
    EXPECT_EQ(py, "7120 None\n");

    auto reader = TArchiveReader::Open(doc.string());
    EXPECT_EQ(reader->Form(), TArchiveForm::afZip);
    const fs::path out = fs::path(dir.Path()) / "out";
    fs::create_directory(out);
    UnpackArchive(*reader, out.string(), {});
    EXPECT_EQ(FolderContents(out), FolderContents(src));
}

TEST(ZipForm, RefusesEntriesThatClimbOutOfTheFolder)
{
    TTempDir dir;
    const fs::path doc = fs::path(dir.Path()) / "evil.zip";
    int status = 0;
    test::RunCommand("python3 -c \"import zipfile,sys; z=zipfile.ZipFile(sys.argv[1],'w'); "
                     "z.writestr('ArtworkInfo.ini','x'); z.writestr('../evil.raw','y'); z.close()\" '" +
                         doc.string() + "'",
                     status);
    ASSERT_EQ(status, 0);
    EXPECT_THROW(TArchiveReader::Open(doc.string()), EBadContainerError);
}

} // namespace
} // namespace quillora

namespace quillora {
namespace {

// ---- the atomic replace under real faults

// A child packs over an existing document and is killed at the n-th write, flush or rename;
// for every n the old document is byte-identical or the new one is whole, at most one
// temporary file is left, and the next packing removes it.
TEST(AtomicPack, KilledAtEveryPointLeavesAWholeDocument)
{
    TTempDir dir;
    const fs::path src = fs::path(dir.Path()) / "src", doc = fs::path(dir.Path()) / "k.qaw";
    MakeDocumentFolder(src);
    WriteBytes(src / "Ly01" / "Ly0DryMaskMap.raw", std::string(300000, 'd'));
    WriteBytes(doc, "the old document");
    for (int n = 1;; ++n) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int seen = 0;
            TFileFaultSeam::Hook() = [&](TFaultPoint) {
                if (++seen == n) ::raise(SIGKILL);
                return 0;
            };
            try {
                PackFolderToContainer(src.string(), doc.string(), 6, 1);
            } catch (...) {
                ::_exit(2);
            }
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        const std::string now = ReadBytes(doc);
        EXPECT_LE(TFileAside::CountTemporaries(doc.string()), 1) << "killed at " << n;
        if (WIFEXITED(status)) {
            EXPECT_EQ(WEXITSTATUS(status), 0);
            auto reader = TArchiveReader::Open(doc.string());
            EXPECT_EQ(reader->Entries().size(), 4u);
            break;  // ran past the last point
        }
        ASSERT_TRUE(WIFSIGNALED(status));
        if (now != "the old document") {
            // Killed after the rename (the folder flush): the new document is whole.
            EXPECT_EQ(TArchiveReader::Open(doc.string())->Entries().size(), 4u) << "killed at " << n;
            WriteBytes(doc, "the old document");
        }
        ASSERT_LT(n, 10000);
    }
    PackFolderToContainer(src.string(), doc.string(), 6, 1);
    EXPECT_EQ(TFileAside::CountTemporaries(doc.string()), 0) << "the next packing removes what a killed one left";
}

// A real "File too large" from the system fails the packing with its message; the old
// document stays.
TEST(AtomicPack, FileSizeLimitFailsWithTheSystemsMessage)
{
    TTempDir dir;
    const fs::path src = fs::path(dir.Path()) / "src", doc = fs::path(dir.Path()) / "f.qaw";
    std::mt19937 rng(1);
    std::string noise(400000, '\0');
    for (char& c : noise) c = char(rng());
    WriteBytes(src / "Ly00" / "Ly0PaintMap.raw", noise);
    WriteBytes(doc, "the old document");
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(pipeFds[0]);
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{100000, 100000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::string message = "packed";
        try {
            PackFolderToContainer(src.string(), doc.string(), 0, 1);
        } catch (const EQuilloraError& e) {
            message = e.what();
        }
        [[maybe_unused]] const auto w = ::write(pipeFds[1], message.data(), message.size());
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string message;
    char buf[512];
    for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;) message.append(buf, std::size_t(n));
    ::close(pipeFds[0]);
    ::waitpid(pid, nullptr, 0);
    EXPECT_NE(message.find("File too large"), std::string::npos) << message;
    EXPECT_EQ(ReadBytes(doc), "the old document");
    EXPECT_EQ(TFileAside::CountTemporaries(doc.string()), 0);
}

// The end check re-reads the written document: a file of the right size but no entries, or
// without an expected entry, is not a saved document.
TEST(SavedFileRecord, CheckValidReadsTheEntryHeaders)
{
    TTempDir dir;
    const fs::path src = fs::path(dir.Path()) / "src", doc = fs::path(dir.Path()) / "v.qaw";
    MakeDocumentFolder(src);
    PackFolderToContainer(src.string(), doc.string(), 6, 1);
    TSavedFileRecord r{doc.string(), {"ArtworkInfo.ini", "Ly00\\Ly0PaintMap.raw"}, {}};
    EXPECT_TRUE(r.CheckValid()) << r.LastProblem;
    r.ExpectedEntries.push_back("Ly01\\Ly0PaintMap.raw");
    EXPECT_FALSE(r.CheckValid());
    EXPECT_NE(r.LastProblem.find("lacks Ly01\\Ly0PaintMap.raw"), std::string::npos) << r.LastProblem;
    WriteBytes(doc, std::string(4000, '\x03'));  // far over 50 bytes, nothing readable
    r.ExpectedEntries.pop_back();
    EXPECT_FALSE(r.CheckValid());
}

// Background packing: the end handler runs where the owner collects it, after the rename,
// with the real result; the dumps folder goes only after success.
TEST(ZipManagerThread, EndComesAfterTheRenameWithTheResult)
{
    TTempDir dir;
    const fs::path src = fs::path(dir.Path()) / "src", doc = fs::path(dir.Path()) / "t.qaw";
    MakeDocumentFolder(src);
    TZipManager m;
    std::vector<std::pair<bool, bool>> ends;
    ASSERT_TRUE(m.PackArtworkFolder(src.string(), doc.string(), true, false, {},
                                    [&](const TPackResult& r) { ends.push_back({r.Success, fs::exists(doc)}); }));
    EXPECT_TRUE(m.ZipThreadIsRunning());
    EXPECT_TRUE(ends.empty()) << "the end is never run on the packing thread";
    EXPECT_TRUE(m.TakeFinished(true));
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_TRUE(ends[0].first && ends[0].second);
    EXPECT_FALSE(fs::exists(src));

    MakeDocumentFolder(src);
    const std::string nowhere = (fs::path(dir.Path()) / "nowhere" / "t.qaw").string();
    ASSERT_TRUE(m.PackArtworkFolder(src.string(), nowhere, true, false, {},
                                    [&](const TPackResult& r) { ends.push_back({r.Success, false}); }));
    m.TakeFinished(true);
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_FALSE(ends[1].first);
    EXPECT_NE(m.LastResult().Message.find("Cannot write " + nowhere + ": No such file"), std::string::npos)
        << m.LastResult().Message;
    EXPECT_TRUE(fs::exists(src)) << "the dumps stay when the document could not be written";
}

} // namespace
} // namespace quillora

namespace quillora {
namespace {

// Every seed and found input of the readers' corpora is read to its end or refused with a
// message: never a crash, never a write outside the unpack folder.
TEST(ReaderCorpus, EveryInputIsReadOrRefused)
{
    const fs::path corpus = fs::path(QUILLORA_TEST_SOURCE_DIR) / "files" / "corpus";
    int inputs = 0;
    for (const char* form : {"container", "zip", "zlib"})
        for (const auto& e : fs::directory_iterator(corpus / form)) {
            ++inputs;
            TTempDir dir;
            try {
                auto reader = TArchiveReader::Open(e.path().string());
                UnpackArchive(*reader, dir.Path(), {nullptr, [](std::string_view, std::string_view) { return 1u << 24; }, 256});
            } catch (const EQuilloraError&) {
            }
        }
    EXPECT_GT(inputs, 0) << "no corpus in " << corpus;
}

} // namespace
} // namespace quillora
