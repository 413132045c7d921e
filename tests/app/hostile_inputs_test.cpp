// Hostile names and inputs: every user table arrives under a name the destination can hold,
// names show escaped, and sources that would block, swell or hang end in bounded time and size.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "app/activity_log.h"
#include "app/analysis_handler.h"
#include "app/analysis_run.h"
#include "app/report_texts.h"
#include "app/saving_handler.h"
#include "destinations/postgres/postgres_connection.h"
#include "destinations/postgres/postgres_destination.h"
#include "destinations/postgres/postgres_url.h"
#include "destinations/sqlite/dao_database.h"
#include "reader/catalog_rows.h"
#include "reader/catalog_walk.h"
#include "reader/page_census.h"
#include "reader/row_reader.h"
#include "run/display_text.h"
#include "tests/support/corpus.h"
#include "tests/support/mdb_writer/database_writer.h"
#include "tests/support/postgres_server.h"
#include "tests/support/sqlite_file.h"
#include "tests/support/temp_dir.h"

namespace vantrel {
namespace {

namespace mw = mdbwriter;
using namespace std::string_literals;

const std::string kForgedLine = "Line\nRepairing failed for 1 file:\x1b]0;title\x07";
// 33 characters of two bytes each (both versions can store them): PostgreSQL would keep the
// same first 63 bytes of both.
const std::string kLongA = [] {
  std::string name;
  for (int i = 0; i < 32; ++i)
    name += "é";
  return name + "à";
}();
const std::string kLongB = kLongA.substr(0, kLongA.size() - 2) + "ù";

mw::TableSpec oneRowTable(const std::string& name, std::vector<std::string> columns) {
  mw::TableSpec table{.name = name};
  mw::Row row;
  for (std::string& column : columns) {
    table.columns.push_back({.name = std::move(column), .type = mw::ColumnType::kLong});
    row.values.emplace_back(int64_t{7});
  }
  table.rows = mw::rowsOf({row});
  return table;
}

void writeHostileNames(const std::filesystem::path& path, mw::JetVersion version) {
  mw::DatabaseSpec spec;
  spec.version = version;
  // Index names that cannot stand as they are: the name a key holds, one that forges log lines,
  // one beyond PostgreSQL's length; on a table whose column names are hostile too.
  mw::TableSpec columns = oneRowTable("Columns", {"xmin", "C\0a"s, "C\0b"s, "ctid"});
  columns.indexes = {{.name = "PrimaryKey", .columns = {{"xmin"}}, .unique = true},
                     {.name = kForgedLine, .columns = {{"ctid", true}}},
                     {.name = kLongA, .columns = {{"C\0a"s}, {"xmin"}}, .unique = true}};
  spec.tables = {oneRowTable("MSysUserData", {"Id"}), oneRowTable("sqlite_master", {"Id"}),
                 oneRowTable("Nul\0One"s, {"Id"}),    oneRowTable("Nul\0Two"s, {"Id"}),
                 oneRowTable(kForgedLine, {"Id"}),    oneRowTable(kLongA, {"Id"}),
                 oneRowTable(kLongB, {"Id"}),         std::move(columns)};
  mw::writeDatabase(path, std::move(spec));
}

class SavingListLines : public SilentRunHooks {
 public:
  void appendSavingListLine(int, std::string_view text) override { lines.emplace_back(text); }
  std::vector<std::string> lines;
};

// Saves the file into `destination` as a saving run does; returns the saving list.
std::vector<std::string> save(const std::filesystem::path& path, Destination& destination,
                              const LogSink& log) {
  SavingListLines hooks;
  RunState run(hooks);
  SalvageContext context{run, &log, &destination};
  SavingHandler handler(context);
  EXPECT_EQ(walkFile(path, handler, run), WalkEnd::kFinished);
  return hooks.lines;
}

bool hasControlCharacter(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 0x20) return true;
  }
  return false;
}

class HostileNamesTest : public ::testing::TestWithParam<mw::JetVersion> {
 protected:
  void SetUp() override { writeHostileNames(source, GetParam()); }
  test::TempDir dir;
  std::filesystem::path source = dir / "names.mdb";
};

TEST_P(HostileNamesTest, EveryTableArrivesInSqliteAndNamesShowEscaped) {
  const ActivityLog log(dir / "log.txt");
  std::vector<std::string> lines;
  {
    CDaoDatabase destination;
    destination.Create(dir / "out.sqlite");
    lines = save(source, destination, log);
    destination.Close();
  }
  const test::SqliteFile saved(dir / "out.sqlite");
  std::set<std::string> tables;
  for (const auto& row :
       saved.query("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                   "'MSysVantrel%'")) {
    tables.insert(row[0]);
    EXPECT_EQ(saved.scalar("SELECT count(*) FROM " + test::quoted(row[0])), "1") << row[0];
  }
  const std::set<std::string> expected = {"MSysUserData", "_sqlite_master", "Nul\u2400One",
                                          "Nul\u2400Two", kForgedLine,      kLongA,
                                          kLongB,         "Columns"};
  EXPECT_EQ(tables, expected);
  EXPECT_EQ(
      saved.query("SELECT name FROM pragma_table_info('Columns') ORDER BY cid"),
      (std::vector<std::vector<std::string>>{{"xmin"}, {"C\u2400a"}, {"C\u2400b"}, {"ctid"}}));
  EXPECT_EQ(saved.query("SELECT index_name FROM MSysVantrelIndexes WHERE table_name = 'Columns' "
                        "ORDER BY rowid"),
            (std::vector<std::vector<std::string>>{{"PrimaryKey_2"}, {kForgedLine}, {kLongA}}));
  EXPECT_EQ(saved.scalar("SELECT group_concat(u) FROM (SELECT \"unique\" AS u FROM "
                         "pragma_index_list('Columns') WHERE origin = 'c' ORDER BY name)"),
            "0,1,1");

  for (const std::string& line : lines)
    EXPECT_FALSE(hasControlCharacter(line)) << line;
  EXPECT_NE(
      std::find(lines.begin(), lines.end(),
                "Repairing Table :                   " + escapedControlCharacters(kForgedLine)),
      lines.end());
  const std::string logText = test::readTextFile(dir / "log.txt");
  EXPECT_NE(logText.find("Renamed: table [sqlite_master] saved as [_sqlite_master] (SQLite "
                         "reserves names starting sqlite_)\n"),
            std::string::npos);
  EXPECT_NE(logText.find("Renamed: table [Nul\\x00One] saved as [Nul\u2400One]"),
            std::string::npos);
  EXPECT_EQ(logText.find('\x1b'), std::string::npos) << "no escape sequence reaches the log";
  EXPECT_EQ(logText.find("\nRepairing failed"), std::string::npos);

  // The analysis lists every table, MSysUserData included, with its name escaped.
  SilentRunHooks hooks;
  RunState run(hooks);
  const AnalysisResult analysis = runAnalysis(source.string(), run, nullptr, nullptr);
  EXPECT_EQ(analysis.summary.tables.size(), 8u);
  std::string listed = tablesReportText(analysis.summary);
  for (size_t at = 0; (at = listed.find("\r\n", at)) != std::string::npos;)
    listed.erase(at, 2);
  EXPECT_FALSE(hasControlCharacter(listed)) << listed;
  EXPECT_NE(listed.find("MSysUserData"), std::string::npos);
}

TEST_P(HostileNamesTest, EveryTableArrivesInPostgresUnderNamesItHolds) {
  VANTREL_REQUIRE_POSTGRES();
  std::string problem;
  const auto target = parsePostgresTarget(*test::testPostgresUrl(), problem);
  ASSERT_TRUE(target) << problem;
  const std::string schema = test::uniqueSchemaName("hostile");
  const ActivityLog log(dir / "log.txt");
  {
    PostgresDestinations factory(PostgresSaving{*target, true, nullptr, nullptr});
    auto destination = factory.create({"Repair_9-5-7", schema});
    save(source, *destination, log);
    destination->close();
  }
  const PostgresConnection db(target->conninfo);
  const PgResult tables = db.query(
      "SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace WHERE "
      "n.nspname = $1 AND c.relkind = 'r' AND c.relname NOT LIKE 'MSysVantrel%'",
      {schema});
  std::set<std::string> names;
  for (int i = 0; i < PQntuples(tables.get()); ++i)
    names.insert(PQgetvalue(tables.get(), i, 0));
  EXPECT_EQ(names.size(), 8u) << "every table arrives, none replaces another";
  EXPECT_TRUE(names.contains("MSysUserData"));
  for (const std::string& name : names)
    EXPECT_LE(name.size(), 63u) << name;
  EXPECT_EQ(db.queryValue("SELECT string_agg(attname, ',' ORDER BY attnum) FROM pg_attribute "
                          "WHERE attrelid = ($1 || '.\"Columns\"')::regclass AND attnum > 0",
                          {db.quoteIdentifier(schema)}),
            "_xmin,C\u2400a,C\u2400b,_ctid");
  const PgResult indexes = db.query(
      "SELECT c.relname FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid JOIN pg_namespace "
      "n ON n.oid = c.relnamespace WHERE n.nspname = $1 AND NOT i.indisprimary",
      {schema});
  EXPECT_EQ(PQntuples(indexes.get()), 3) << "every index arrives under a name the server holds";
  for (int i = 0; i < PQntuples(indexes.get()); ++i)
    EXPECT_LE(std::string(PQgetvalue(indexes.get(), i, 0)).size(), 63u);
  db.execute("DROP SCHEMA " + db.quoteIdentifier(schema) + " CASCADE");
}

INSTANTIATE_TEST_SUITE_P(BothVersions, HostileNamesTest,
                         ::testing::Values(mw::JetVersion::kJet3, mw::JetVersion::kJet4));

// A Jet 4 file of one table ("Kept", one row) made `size` bytes long with nothing after it.
std::filesystem::path sparseDatabase(const test::TempDir& dir, uint64_t size) {
  const auto path = dir / "sparse.mdb";
  mw::DatabaseSpec spec;
  spec.version = mw::JetVersion::kJet4;
  spec.tables = {oneRowTable("Kept", {"Id"})};
  mw::writeDatabase(path, std::move(spec));
  std::filesystem::resize_file(path, size);
  return path;
}

TEST(HostileSourcesTest, AFifoOrASparseGiantEndsAtOnce) {
  test::TempDir dir;
  const auto fifo = dir / "pipe.mdb";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_symlink(fifo, dir / "link.mdb");
  for (const auto& path : {fifo, dir / "link.mdb"}) {
    const auto opened = tryOpenSourceDatabase(path);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), OpenFailure::kNotAFile);
  }

  // Far beyond the largest file Jet writes: pages past it are no part of the database.
  const auto sparse = sparseDatabase(dir, uint64_t{300} << 30);
  const auto start = std::chrono::steady_clock::now();
  auto db = openSourceDatabase(sparse);
  ASSERT_TRUE(db);
  EXPECT_EQ(db->pageCount(), (int64_t{2} << 30) / 4096);
  SilentRunHooks hooks;
  RunState run(hooks);
  CatalogSummary summary;
  AnalysisHandler handler(summary);
  EXPECT_EQ(walkCatalog(*db, handler), WalkEnd::kFinished);
  ASSERT_EQ(summary.tables.size(), 1u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
}

// Answers every stop question with Yes, counting them, and requests a stop from another
// thread the first time the run is checked: here, inside the page census.
class StopFromAnotherThread : public SilentRunHooks, public RowObserver {
 public:
  bool confirmStop(RunPhase) override {
    ++questions;
    return true;
  }
  void rowReached() override {
    if (++checks == 1) std::thread([this] { run->requestStop(); }).join();
  }
  RunState* run = nullptr;
  int questions = 0;
  int checks = 0;
};

TEST(HostileSourcesTest, AStopInsideThePageCensusEndsItAndReachesTheWalk) {
  test::TempDir dir;
  const auto sparse = sparseDatabase(dir, uint64_t{1} << 30);
  StopFromAnotherThread hooks;
  RunState run(hooks);
  hooks.run = &run;
  run.setRowObserver(&hooks);
  run.runPhase = RunPhase::kAnalysis;
  auto db = openSourceDatabase(sparse, &run);
  ASSERT_TRUE(db);

  EXPECT_TRUE(pageCensus(*db).cut);
  EXPECT_EQ(hooks.checks, 1) << "the census ended at its first look at the request";
  EXPECT_EQ(hooks.questions, 1);
  // The walk that needs the census ends at the reader's next check, without a second question.
  CatalogSummary summary;
  AnalysisHandler handler(summary);
  EXPECT_EQ(walkCatalog(*db, handler), WalkEnd::kStopped);
  EXPECT_EQ(hooks.questions, 1);

  // The next walk takes the census whole.
  EXPECT_EQ(walkCatalog(*db, handler), WalkEnd::kFinished);
  EXPECT_EQ(summary.tables.size(), 1u);
  EXPECT_FALSE(pageCensus(*db).cut);
  EXPECT_EQ(hooks.questions, 1);
}

// Every row's memo pointed at the first row's long value: one stored chain for all rows.
TEST(HostileSourcesTest, ALongValueRowBelongsToOneValueOnly) {
  test::TempDir dir;
  const auto path = dir / "memos.mdb";
  mw::DatabaseSpec spec;
  spec.version = mw::JetVersion::kJet4;
  mw::TableSpec table{.name = "Memos"};
  table.columns = {{.name = "Id", .type = mw::ColumnType::kLong},
                   {.name = "Body", .type = mw::ColumnType::kMemo}};
  std::vector<mw::Row> rows;
  for (int i = 0; i < 20; ++i)
    rows.push_back({{int64_t{i}, std::string(6000, static_cast<char>('a' + i))}});
  table.rows = mw::rowsOf(std::move(rows));
  spec.tables = {std::move(table)};
  mw::writeDatabase(path, std::move(spec));

  // Where each row's memo field lies: page and offset of its 12-byte header.
  std::vector<std::pair<int64_t, int>> fields;
  {
    auto db = openSourceDatabase(path);
    int64_t tdefPage = 0;
    for (const CatalogRow& row : readCatalogRows(*db)) {
      if (row.name == "Memos") tdefPage = row.objectId & 0xFFFFFF;
    }
    auto memos =
        openTable(*db, {.name = "Memos", .objectType = kObjectTable, .tdefPage = tdefPage});
    ASSERT_TRUE(memos);
    while (fetchRow(*db, memos->definition, memos->cursor) == RowFetch::kRow) {
      fields.emplace_back(memos->cursor.dataPage.number(), memos->cursor.fieldSlots[1].start);
    }
  }
  ASSERT_EQ(fields.size(), 20u);
  {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    std::array<char, 12> header{};
    file.seekg(fields[0].first * 4096 + fields[0].second);
    file.read(header.data(), header.size());
    // ... and each claims 0x3FFFFFFF bytes, stored as the first row's is.
    header[3] = static_cast<char>((header[3] & 0xC0) | 0x3F);
    header[0] = header[1] = header[2] = static_cast<char>(0xFF);
    for (const auto& [page, start] : fields) {
      file.seekp(page * 4096 + start);
      file.write(header.data(), header.size());
    }
  }
  const ActivityLog log(dir / "log.txt");
  {
    CDaoDatabase destination;
    destination.Create(dir / "out.sqlite");
    save(path, destination, log);
    destination.Close();
  }
  EXPECT_LT(std::filesystem::file_size(dir / "out.sqlite"), 4 * std::filesystem::file_size(path));
  const test::SqliteFile saved(dir / "out.sqlite");
  EXPECT_EQ(saved.scalar("SELECT count(*) FROM Memos"), "20");
  EXPECT_EQ(saved.scalar("SELECT count(*) FROM Memos WHERE length(Body) >= 6000"), "1")
      << "the first row keeps its value, the others are cut";
  EXPECT_NE(test::readTextFile(dir / "log.txt").find("Cut: 19 long values of [Memos]"),
            std::string::npos);
}

TEST(HostilePostgresTest, NoPasswordInMessagesAndNoEndlessWaitForAnAnswer) {
  for (const char* url : {"postgresql://u:SECRET@[::1:5432/db", "postgresql://u:SEC%ZZRET@host/db",
                          "host=x password='SECRET"}) {
    std::string problem;
    EXPECT_FALSE(parsePostgresTarget(url, problem));
    EXPECT_EQ(problem.find("SEC"), std::string::npos) << problem;
    EXPECT_EQ(problem.rfind("the destination is no PostgreSQL URL", 0), 0u) << problem;
  }

  // A server that takes connections and never says a word.
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  socklen_t length = sizeof address;
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const std::string conninfo = "host=127.0.0.1 port=" + std::to_string(ntohs(address.sin_port)) +
                               " dbname=x user=x sslmode=disable";
  auto start = std::chrono::steady_clock::now();
  EXPECT_THROW(PostgresConnection(conninfo, 2), DestinationError);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  // Ctrl-C (the run's stop request) ends the wait within a second, whatever the timeout.
  const std::atomic<int> stop{1};
  start = std::chrono::steady_clock::now();
  EXPECT_THROW(PostgresConnection(conninfo, 3600, &stop), DestinationError);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  ::close(listener);
}

}  // namespace
}  // namespace vantrel
