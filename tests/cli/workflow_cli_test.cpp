// The workflow verbs of the command line, run as the real executable.

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <thread>

#include "destinations/postgres/postgres_connection.h"
#include "display/value_text.h"
#include "tests/support/corpus.h"
#include "tests/support/outcome_cases.h"
#include "tests/support/postgres_server.h"
#include "tests/support/process.h"
#include "tests/support/saved_corpus.h"
#include "tests/support/sqlite_file.h"
#include "tests/support/temp_dir.h"

namespace vantrel {
namespace {

using test::runProcess;

const std::string kCli = test::builtProgram("vantrel-cli");

std::vector<nlohmann::json> jsonLines(const std::string& text) {
  std::vector<nlohmann::json> lines;
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find('\n', start);
    lines.push_back(nlohmann::json::parse(text.substr(start, end - start)));
    start = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

std::vector<std::filesystem::path> filesIn(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Each test writes its activity log into its own folder.
class WorkflowCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::corpusDir()) GTEST_SKIP() << "no corpus";
    ::setenv("VANTREL_LOG_PATH", logDir.path().c_str(), 1);
  }
  void TearDown() override { ::unsetenv("VANTREL_LOG_PATH"); }

  std::string logText() const { return test::readTextFile(logDir / "Activity Log.txt"); }
  static std::string nwind() {
    return (*test::corpusDir() / "jet3" / "mdbtools-nwind.mdb").string();
  }

  test::TempDir logDir;
  test::TempDir dir;
};

TEST_F(WorkflowCliTest, AnalyzePrintsTheReportTextsOrJson) {
  const auto text = runProcess({kCli, "analyze", nwind()});
  EXPECT_EQ(text.exitCode, 0) << text.err;
  EXPECT_EQ(text.out.rfind("SUMMARY [Access 95/97]\n\n3202  Records in 8 Tables \n22  Queries \n"
                           "7  Relations \n\nTable \n\n3202 Records in 8 Table(s) \n\n"
                           "1)    Order Details:   5 Columns,  2155  Recordss \n",
                           0),
            0u);
  EXPECT_NE(text.out.find("\n9)    Order Details Extended\n10)   Order Subtotals\n"),
            std::string::npos);
  EXPECT_NE(text.out.find("Total Number of Relations :  7\n\n1)   CategoriesProducts\n"),
            std::string::npos);
  EXPECT_EQ(text.out.find('\r'), std::string::npos);
  EXPECT_NE(logText().find("Step 2 :- Analysis of Files"), std::string::npos);
  EXPECT_NE(logText().find("Selected File For Repairing :   " + nwind()), std::string::npos);

  const auto missing = (dir / "missing.mdb").string();
  const auto json = runProcess({kCli, "analyze", "--json", nwind(), missing});
  EXPECT_EQ(json.exitCode, 1) << "one file could not be opened";
  EXPECT_EQ(json.err, "vantrel-cli: Cannot open " + missing + ": the file does not exist\n");
  // The file that could not be opened has its reason on standard error and no summary.
  const auto objects = jsonLines(json.out);
  ASSERT_EQ(objects.size(), 1u);
  const auto oracle = nlohmann::json::parse(test::readTextFile(
      *test::corpusDir() / "oracle" / "mdbtools-nwind" / "mdbreader" / "tables.json"));
  std::map<std::string, int64_t> oracleRows;
  for (const auto& table : oracle["tables"]) {
    if (table["kind"] == "user") oracleRows[table["name"]] = table["rowsRead"];
  }
  std::map<std::string, int64_t> rows;
  for (const auto& table : objects[0]["tables"])
    rows[table["name"]] = table["records"];
  EXPECT_EQ(rows, oracleRows);
  EXPECT_EQ(objects[0]["format"], 1) << "the shape's version";
  EXPECT_EQ(objects[0]["fileFormat"], "Access 95/97");
  EXPECT_EQ(objects[0]["queries"].size(), 22u);
  EXPECT_EQ(objects[0]["relations"][0]["primaryTable"], "Categories");
  const auto alone = runProcess({kCli, "analyze", missing});
  EXPECT_EQ(alone.exitCode, 1);
  EXPECT_EQ(alone.out, "");
  EXPECT_EQ(objects[0]["reason"], nullptr);
  EXPECT_EQ(objects[0]["damage"]["summary"], "") << "a healthy file";
}

// What the reader passed over in a damaged file, the same in the summary, the saving list and
// both JSON outputs, each piece with its page.
TEST_F(WorkflowCliTest, DamageFoundIsNamedByAnalysisAndRepair) {
  const std::string damaged = VANTREL_SOURCE_DIR "/samples/sample-jet4-damaged.mdb";
  const std::string line = "Damage found: catalog unreadable, 2 pages unreadable\n";
  EXPECT_NE(runProcess({kCli, "analyze", damaged}).out.find(line), std::string::npos);
  const auto analysis = jsonLines(runProcess({kCli, "analyze", "--json", damaged}).out);
  ASSERT_EQ(analysis.size(), 1u);
  const auto& damage = analysis[0]["damage"];
  EXPECT_EQ(damage["counts"].dump(), R"({"catalog definition unreadable":1,"page unreadable":2})");
  EXPECT_EQ(damage["items"][1].dump(),
            R"({"kind":"page unreadable","page":63,"row":null,"table":"Readings"})");
  const auto repair = runProcess({kCli, "repair", "--out", dir.path(), damaged});
  EXPECT_NE(repair.out.find(line + "\nSaving Completed Successfully\n"), std::string::npos)
      << repair.out;
  const auto json =
      runProcess({kCli, "repair", "--json", "--overwrite", "yes", "--out", dir.path(), damaged});
  EXPECT_EQ(json.exitCode, 0) << json.err;
  const auto outcome = jsonLines(json.out);
  ASSERT_EQ(outcome.size(), 1u) << "the JSON line alone: " << json.out;
  EXPECT_EQ(outcome[0]["files"][0]["damage"], damage);
  EXPECT_EQ(outcome[0]["files"][0]["status"], "saved");
}

TEST_F(WorkflowCliTest, TableRowsAsTypedJsonOrInTheFormsAskedFor) {
  const auto orders =
      runProcess({kCli, "table", nwind(), "Orders", "--format", "json", "--limit", "2", "-v"});
  EXPECT_EQ(orders.exitCode, 0) << orders.err;
  EXPECT_EQ(orders.err, "vantrel-cli: table Orders: rows printed: 2\n");
  const auto lines = jsonLines(orders.out);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0]["format"], 1);
  EXPECT_EQ(lines[0]["columns"][3], "OrderDate");
  // The first row as mdb-export gives it, typed: the currency's exact digits, no rendered dates.
  EXPECT_EQ(lines[1].dump(),
            "[10330,\"LILAS\",3,\"1994-11-16\",\"1994-12-14\",\"1994-11-28\",1,12.75,"
            "\"LILA-Supermercado\",\"Carrera 52 con Ave. Bol\u00edvar #65-98 Llano Largo\","
            "\"Barquisimeto\",\"Lara\",\"3508\",\"Venezuela\"]");
  EXPECT_NE(orders.out.find(",12.7500,"), std::string::npos) << "written with its four decimals";
  EXPECT_TRUE(lines[2][11].is_null()) << "an empty region";
  const auto products =
      runProcess({kCli, "table", nwind(), "Products", "--format", "json", "--limit", "1"});
  EXPECT_EQ(jsonLines(products.out)[1].back(), false) << "Yes/No as a boolean";

  // The photo's bytes as hex in JSON and as base64 in TSV, dates in the form asked for.
  const auto photoJson =
      runProcess({kCli, "table", nwind(), "Employees", "--format", "json", "--limit", "1"});
  const std::string hex = jsonLines(photoJson.out)[1][14];
  EXPECT_EQ(hex.substr(0, 8), "151c2f00");
  const auto photoTsv = runProcess({kCli, "table", nwind(), "Employees", "--limit", "1", "--binary",
                                    "base64", "--date-format", "%d.%m.%Y"});
  EXPECT_EQ(photoTsv.exitCode, 0) << photoTsv.err;
  EXPECT_NE(photoTsv.out.find("\t08.12.1948\t01.05.1992\t"), std::string::npos) << photoTsv.out;
  EXPECT_NE(photoTsv.out.find("\tFRwvAAIAAAANAA4AFAAhAP////9C"), std::string::npos);
  EXPECT_EQ(std::count(photoTsv.out.begin(), photoTsv.out.end(), '\n'), 2);
}

TEST_F(WorkflowCliTest, QuietRepairPrintsNothingButSavesAndLogs) {
  const auto quiet = runProcess({kCli, "repair", "-q", "--out", dir.path(), nwind()});
  EXPECT_EQ(quiet.exitCode, 0) << quiet.err;
  EXPECT_EQ(quiet.out, "");
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(filesIn(dir.path()).size(), 1u);
  EXPECT_NE(logText().find("Repairing Completed successfully"), std::string::npos);
  EXPECT_EQ(logText().find('\r'), std::string::npos) << "LF line ends";
}

// The protected Jet files of the corpus are read without asking; the analysis and the saving
// list say how each was protected, and its database password is given by analyze --json
// --show-password alone: not in the texts, the JSON, the saving list, the log or the saved file.
TEST_F(WorkflowCliTest, ProtectedFilesAreReadAndTheirPasswordShownOnlyWhenAsked) {
  std::map<std::string, std::string> passwords;
  std::istringstream listed(test::readTextFile(*test::corpusDir() / "PASSWORDS.tsv"));
  for (std::string line; std::getline(listed, line);) {
    const size_t tab = line.find('\t');
    passwords[line.substr(0, tab)] = line.substr(tab + 1, line.find('\t', tab + 1) - tab - 1);
  }
  const auto files = test::protectedJetFiles();
  ASSERT_EQ(files.size(), 5u);
  for (const auto& file : files) {
    SCOPED_TRACE(file.stem);
    const std::string& password = passwords.at(file.path.filename().string());
    // A name that does not spell the password, so that only a leak can show it.
    const auto copy = dir / "locked.mdb";
    std::filesystem::copy_file(file.path, copy, std::filesystem::copy_options::overwrite_existing);
    const auto text = runProcess({kCli, "analyze", copy.string()});
    EXPECT_EQ(text.exitCode, 0) << text.err;
    const auto json = jsonLines(runProcess({kCli, "analyze", "--json", copy.string()}).out);
    ASSERT_EQ(json.size(), 1u);
    EXPECT_EQ(json[0]["databasePassword"], !password.empty());
    EXPECT_EQ(json[0]["encodedPages"], password.empty()) << "the corpus's encoded files have none";
    EXPECT_FALSE(json[0].contains("password"));
    const auto shown =
        jsonLines(runProcess({kCli, "analyze", "--json", "--show-password", copy.string()}).out);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]["password"], password.empty() ? nlohmann::json() : nlohmann::json(password));
    const auto out = dir / "out";
    const auto repair =
        runProcess({kCli, "repair", "--overwrite", "yes", "--out", out.string(), copy.string()});
    // ucanaccess-password holds no table at all: nothing to save, whatever its protection.
    EXPECT_EQ(repair.exitCode, json[0]["tables"].empty() ? 1 : 0) << repair.err;
    const std::string note = password.empty() ? "Encoded pages: decoded" : "Database password: the";
    EXPECT_NE(text.out.find(note), std::string::npos) << text.out;
    EXPECT_NE(repair.out.find(note), std::string::npos) << repair.out;
    // "password" is also a word of the notes: the one that is no word is looked for.
    if (password == "ucanaccess") {
      std::string everything = text.out + text.err + json[0].dump() + repair.out + repair.err;
      everything += logText();
      for (const auto& saved : filesIn(out))
        everything += test::readTextFile(saved);
      EXPECT_EQ(everything.find(password), std::string::npos);
    }
  }
  EXPECT_NE(
      runProcess({kCli, "analyze", "--show-password", (dir / "locked.mdb").string()}).exitCode, 0)
      << "only with --json";
}

// Encrypted .accdb files: the password comes from a file or the environment, never from the
// command line; a missing one says how to give it, a wrong one is refused as wrong, and the
// password shows in no output, log, JSON, saved file or process title.
TEST_F(WorkflowCliTest, EncryptedFilesTakeTheirPasswordFromAFileOrTheEnvironmentOnly) {
  VANTREL_REQUIRE_CORPUS();
  const auto source =
      *test::corpusDir() / "protected" / "ucanaccess-password-protected-rba1caf7.accdb";
  const std::string password = test::corpusPasswords().at(source.filename().string());
  const auto copy = dir / "locked.accdb";
  std::filesystem::copy_file(source, copy);

  const auto missing = runProcess({kCli, "analyze", copy.string()});
  EXPECT_NE(missing.exitCode, 0);
  EXPECT_NE(missing.err.find("--password-file"), std::string::npos) << missing.err;
  const auto wrongFile = dir / "wrong.txt";
  std::ofstream(wrongFile) << "crocodile4\n";
  const auto wrong =
      runProcess({kCli, "analyze", "--password-file", wrongFile.string(), copy.string()});
  EXPECT_NE(wrong.exitCode, 0);
  EXPECT_NE(wrong.err.find("wrong password"), std::string::npos) << wrong.err;

  // A FIFO holds the process at the password file's open, long enough to read its title.
  const auto fifo = dir / "password.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto out = dir / "out";
  test::BackgroundProcess repair(
      {kCli, "repair", "--password-file", fifo.string(), "--out", out.string(), copy.string()});
  std::string title;
  for (int tries = 0; tries < 500 && title.find("vantrel-cli") == std::string::npos; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    title = test::readTextFile("/proc/" + std::to_string(repair.pid()) + "/cmdline");
  }
  EXPECT_NE(title.find("--password-file"), std::string::npos);
  std::ofstream(fifo) << password << "\r\nnot this line\n";
  const auto repaired = repair.wait();
  EXPECT_EQ(repaired.exitCode, 0) << repaired.err;
  EXPECT_NE(repaired.out.find("t_demo"), std::string::npos) << repaired.out;
  EXPECT_NE(repaired.out.find("Encrypted pages: decrypted with the password given"),
            std::string::npos);

  const auto json = runProcess({"/usr/bin/env", "VANTREL_PASSWORD=" + password, kCli, "analyze",
                                "--json", "--show-password", copy.string()});
  EXPECT_EQ(json.exitCode, 0) << json.err;
  ASSERT_EQ(jsonLines(json.out).size(), 1u);
  EXPECT_EQ(jsonLines(json.out)[0]["tables"].size(), 1u);
  EXPECT_TRUE(jsonLines(json.out)[0]["password"].is_null()) << "only a database password shows";
  EXPECT_EQ(jsonLines(json.out)[0]["encryptedPages"], true);

  std::string everything = title + missing.err + wrong.out + wrong.err + repaired.out +
                           repaired.err + json.out + json.err + logText();
  for (const auto& saved : filesIn(out))
    everything += test::readTextFile(saved);
  EXPECT_EQ(everything.find(password), std::string::npos);
}

TEST_F(WorkflowCliTest, TableQueryAndRelationVerbs) {
  const auto table = runProcess({kCli, "table", nwind(), "Shippers", "--format", "csv"});
  EXPECT_EQ(table.exitCode, 0) << table.err;
  EXPECT_EQ(table.out,
            "ShipperID,CompanyName,Phone\r\n1,Speedy Express,(503) 555-9831\r\n"
            "2,United Package,(503) 555-3199\r\n3,Federal Shipping,(503) 555-9931\r\n");
  const auto products = runProcess({kCli, "table", nwind(), "Products"});
  EXPECT_NE(products.out.find("\t" + localeCurrencySymbol() + "18.0000\t"), std::string::npos)
      << "currency with the locale's symbol: " << products.out.substr(0, 300);

  const auto sql = runProcess({kCli, "query", nwind(), "Ten Most Expensive Products", "--sql"});
  EXPECT_EQ(sql.exitCode, 0) << sql.err;
  EXPECT_EQ(sql.out.rfind("SELECT DISTINCTROW TOP 10 ", 0), 0u) << sql.out;
  EXPECT_EQ(sql.out,
            "SELECT DISTINCTROW TOP 10 Products.ProductName AS [TenMostExpensiveProducts], "
            "Products.UnitPrice \nFROM [Products] \nORDER BY Products.UnitPrice DESC;\n")
      << "unwrapped";
  // The view a repair makes of it, or why there is none.
  const auto sqlite =
      runProcess({kCli, "query", nwind(), "Ten Most Expensive Products", "--sqlite"});
  EXPECT_EQ(sqlite.exitCode, 0) << sqlite.err;
  EXPECT_EQ(sqlite.out,
            "SELECT \"Products\".\"ProductName\" AS \"TenMostExpensiveProducts\", "
            "\"Products\".\"UnitPrice\" FROM \"Products\" ORDER BY \"Products\".\"UnitPrice\" "
            "COLLATE NOCASE DESC LIMIT (SELECT count(*) FROM (SELECT rank() OVER (ORDER BY "
            "\"Products\".\"UnitPrice\" COLLATE NOCASE DESC) AS jet_rank FROM \"Products\") WHERE "
            "jet_rank <= 10)\n");
  // PostgreSQL keeps the ties of the tenth price with its own words.
  const auto postgres =
      runProcess({kCli, "query", nwind(), "Ten Most Expensive Products", "--postgresql"});
  EXPECT_EQ(postgres.exitCode, 0) << postgres.err;
  EXPECT_NE(postgres.out.find("FETCH FIRST 10 ROWS WITH TIES\n"), std::string::npos)
      << postgres.out;
  EXPECT_EQ(runProcess({kCli, "query", nwind(), "Invoices Filter", "--sqlite"}).out,
            "No view: refers to a form or report (!)\n");
  const auto query = runProcess({kCli, "query", nwind(), "Ten Most Expensive Products"});
  EXPECT_EQ(query.out.rfind("Query Name :  Ten Most Expensive Products\n\n\nSQL:\n\nSELECT", 0),
            0u);
  EXPECT_NE(query.out.find("(*) This is only preview."), std::string::npos);

  const auto relation = runProcess({kCli, "relation", nwind(), "CategoriesProducts"});
  EXPECT_EQ(relation.out.rfind("Relation Name :  CategoriesProducts\n\n\nTables:\n\tCategories -> "
                               "Products\n\nFields:\n\tCategoryID -> CategoryID\n",
                               0),
            0u)
      << relation.out;

  EXPECT_EQ(runProcess({kCli, "relation", nwind(), "Nope"}).exitCode, 2);
  EXPECT_EQ(runProcess({kCli, "query", nwind()}).exitCode, 2);
  EXPECT_EQ(runProcess({kCli, "table", (dir / "missing.mdb").string(), "T"}).exitCode, 1);
  for (const char* verb : {"analyze", "table", "query", "relation", "repair"}) {
    const auto help = runProcess({kCli, verb, "--help"});
    EXPECT_EQ(help.exitCode, 0) << verb;
    EXPECT_NE(help.out.find("FILE"), std::string::npos) << verb;
  }
  EXPECT_EQ(runProcess({kCli, "repair", nwind()}).exitCode, 2) << "--out is needed";
  EXPECT_EQ(
      runProcess({kCli, "repair", "--out", dir.path(), "--overwrite", "maybe", nwind()}).exitCode,
      2);
}

TEST_F(WorkflowCliTest, RepairOfTheWholeCorpusLeavesEverySourceAsItWas) {
  std::vector<std::string> args{kCli, "repair", "--out", (dir / "out").string()};
  std::map<std::string, std::pair<std::string, std::filesystem::file_time_type>> before;
  for (const auto& file : test::corpusFiles()) {
    args.push_back(file.path.string());
    before[file.path.string()] = {test::readTextFile(file.path),
                                  std::filesystem::last_write_time(file.path)};
  }
  const auto start = std::chrono::steady_clock::now();
  const auto result = runProcess(args);
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start);
  std::cout << before.size() << " files repaired in " << seconds.count() << " s\n";
  // The databases that hold no table, query or relation give nothing: each is a failure,
  // told why, with no destination; no progress display without a terminal.
  const std::set<std::string> empty{"jackcess-adox_jet4", "jackcess-empty", "jackcess-empty2003",
                                    "jackcess-emptyJet4", "pyodbc-empty",   "ucanaccess-linked"};
  EXPECT_EQ(result.exitCode, 1);
  std::string failures;
  for (const auto& file : test::corpusFiles()) {
    if (!empty.contains(file.stem)) continue;
    failures += "vantrel-cli: Nothing could be salvaged from " + file.path.string() +
                ": its catalog lists no table, query or relation\n";
  }
  EXPECT_EQ(result.err, failures);
  // The files that gave nothing are named at the end, never a success.
  EXPECT_NE(result.out.find("\nRepairing failed for " + std::to_string(empty.size()) + " files:\n"),
            std::string::npos);
  EXPECT_EQ(result.out.find("Saving Completed Successfully"), std::string::npos);
  EXPECT_NE(logText().find("Repairing failed for " + std::to_string(empty.size()) + " files:"),
            std::string::npos);

  const auto destinations = filesIn(dir / "out");
  ASSERT_EQ(destinations.size(), before.size() - empty.size());
  const auto subfolder = destinations.front().parent_path();
  test::SavedCounts counts;
  for (const auto& file : test::corpusFiles()) {
    SCOPED_TRACE(file.stem);
    if (empty.contains(file.stem)) continue;
    test::expectSavedLikeOracle(file, subfolder / (file.stem + ".sqlite"), counts);
  }
  EXPECT_GE(counts.tables, 200);
  EXPECT_GE(counts.queries, 100);
  for (const auto& [path, contents] : before) {
    EXPECT_TRUE(test::readTextFile(path) == contents.first) << path << " changed";
    EXPECT_EQ(std::filesystem::last_write_time(path), contents.second) << path;
  }
}

// The subfolder of a run started now or in the next few seconds.
std::vector<std::filesystem::path> comingSubfolders(const std::filesystem::path& out) {
  std::vector<std::filesystem::path> folders;
  const std::time_t now = std::time(nullptr);
  for (int ahead = 0; ahead < 30; ++ahead) {
    const std::time_t then = now + ahead;
    std::tm local{};
    localtime_r(&then, &local);
    folders.push_back(out / ("Repair_" + std::to_string(local.tm_hour) + "-" +
                             std::to_string(local.tm_min) + "-" + std::to_string(local.tm_sec)));
  }
  return folders;
}

TEST_F(WorkflowCliTest, RepairAsksOrKeepsExistingDestinations) {
  const auto out = dir / "out";
  const auto small = (*test::corpusDir() / "jet3" / "jackcess-delTestV1997.mdb").string();
  const auto other = (*test::corpusDir() / "jet3" / "jackcess-overflowTestV1997.mdb").string();
  const auto placeOldDestinations = [&] {
    for (const auto& folder : comingSubfolders(out)) {
      std::filesystem::create_directories(folder);
      std::ofstream(folder / "jackcess-delTestV1997.sqlite") << "old";
      std::ofstream(folder / "jackcess-overflowTestV1997.sqlite") << "old";
    }
  };
  const auto oldOnes = [&] {
    int old = 0;
    for (const auto& file : filesIn(out))
      old += test::readTextFile(file) == "old" ? 1 : 0;
    return old;
  };
  placeOldDestinations();
  const int placed = oldOnes();

  // Without a terminal an existing destination is kept; every file kept is a quiet end.
  auto kept = runProcess({kCli, "repair", "--out", out.string(), small, other});
  EXPECT_EQ(kept.exitCode, 0) << kept.err;
  EXPECT_EQ(
      kept.out.rfind("Nothing was saved: every destination already existed and was kept\n", 0), 0u)
      << kept.out;
  EXPECT_EQ(std::count(kept.err.begin(), kept.err.end(), '\n'), 2) << kept.err;
  EXPECT_NE(kept.err.find("vantrel-cli: kept the existing "), std::string::npos);
  EXPECT_EQ(kept.out.find("Saving Completed Successfully"), std::string::npos);
  EXPECT_EQ(oldOnes(), placed);

  // Asked, Yes To All replaces both with one answer.
  auto all = runProcess({kCli, "repair", "--out", out.string(), "--overwrite", "ask", small, other},
                        "a\n");
  EXPECT_EQ(all.exitCode, 0) << all.err;
  EXPECT_EQ(oldOnes(), placed - 2);
  const std::string question = "The file already exist's. Do you want to overwrite files ?";
  EXPECT_EQ(all.err.find(question), all.err.rfind(question)) << "asked once";
  EXPECT_NE(all.out.find("Saving Completed Successfully"), std::string::npos);

  // Placed again, a second later perhaps: counted again.
  placeOldDestinations();
  const int placedAgain = oldOnes();
  auto yes = runProcess({kCli, "repair", "--out", out.string(), "--overwrite", "yes", small});
  EXPECT_EQ(yes.exitCode, 0) << yes.err;
  EXPECT_EQ(oldOnes(), placedAgain - 1);
}

TEST_F(WorkflowCliTest, CtrlCStopsARepairWithAConsistentDestination) {
  // One long run: the same database many times over, each copy into its own destination.
  std::vector<std::string> args{kCli, "repair", "--out", (dir / "out").string()};
  for (int i = 0; i < 400; ++i)
    args.push_back(nwind());
  test::BackgroundProcess repair(args);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (repair.outSoFar().find("Repairing Table") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(::kill(repair.pid(), SIGINT), 0);
  const auto result = repair.wait();
  EXPECT_EQ(result.exitCode, 130) << result.err;
  EXPECT_NE(result.out.find("\nRepairing aborted\n"), std::string::npos);
  EXPECT_NE(logText().find("******************* Repairing aborted****"), std::string::npos);

  const auto destinations = filesIn(dir / "out");
  ASSERT_FALSE(destinations.empty());
  EXPECT_LT(destinations.size(), 400u) << "the run ended early";
  for (const auto& destination : destinations) {
    test::SqliteFile saved(destination);
    EXPECT_EQ(saved.scalar("PRAGMA integrity_check"), "ok") << destination;
  }
  // The table being saved when the stop came still ended with its totals.
  const size_t lastTable = result.out.rfind("Repairing Table :");
  ASSERT_NE(lastTable, std::string::npos);
  EXPECT_NE(result.out.find("Total Records Recovered :", lastTable), std::string::npos);
}

// repair --to: the password never comes from the command line; a second run with overwrite
// No changes nothing, Yes replaces each table with the same rows.
TEST_F(WorkflowCliTest, RepairIntoPostgresKeepsOrReplacesAsTold) {
  VANTREL_REQUIRE_POSTGRES();
  const std::string url = *test::testPostgresUrl();
  const auto secret =
      runProcess({kCli, "repair", "--to", "postgresql://someone:Secret42@127.0.0.1:1/db", nwind()});
  EXPECT_EQ(secret.exitCode, 2);
  EXPECT_NE(secret.err.find("PGPASSWORD"), std::string::npos) << secret.err;
  EXPECT_EQ((secret.out + secret.err + logText()).find("Secret42"), std::string::npos);

  // The schema is named after the file; one left by an earlier run of the tests goes first.
  const PostgresConnection db(url);
  db.execute("DROP SCHEMA IF EXISTS \"mdbtools-nwind\" CASCADE");
  // Each table's identity and a digest of its rows.
  const auto snapshot = [&] {
    return db
        .queryValue(
            "SELECT string_agg(c.relname || ':' || c.oid || ':' || (xpath('/row/c/text()', "
            "query_to_xml(format('SELECT md5(string_agg(t::text, '','' ORDER BY t::text)) AS c "
            "FROM %I.%I t', n.nspname, c.relname), false, true, '')))[1]::text, E'\\n' ORDER BY "
            "c.relname) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace WHERE "
            "n.nspname = 'mdbtools-nwind' AND c.relkind = 'r'")
        .value_or("");
  };
  const auto first = runProcess({kCli, "repair", "--to", url, "--schema-per-file", nwind()});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  EXPECT_NE(first.out.find("Destination: " + url + ", schema mdbtools-nwind\n"), std::string::npos)
      << first.out;
  EXPECT_NE(first.out.find("Repairing Table :                   Order Details\n"
                           "Total Fields Recovered :       5\n"
                           "Total Records Recovered :   2155\n"),
            std::string::npos);
  const std::string before = snapshot();
  EXPECT_EQ(std::count(before.begin(), before.end(), '\n'), 10) << before;  // 8 tables, 3 catalog

  const auto kept =
      runProcess({kCli, "repair", "--to", url, "--schema-per-file", "--overwrite", "no", nwind()});
  EXPECT_EQ(kept.exitCode, 0) << kept.err;
  EXPECT_NE(kept.out.find("\nNothing was saved: every destination already existed and was kept\n"),
            std::string::npos)
      << kept.out;
  EXPECT_NE(kept.out.find("Total Records Recovered :   0\nTotal Records Not Written :   2155\n"),
            std::string::npos);
  EXPECT_EQ(snapshot(), before);

  // The JSON names what was saved, with the rows the server holds.
  const auto replaced = runProcess(
      {kCli, "repair", "--json", "--to", url, "--schema-per-file", "--overwrite", "yes", nwind()});
  EXPECT_EQ(replaced.exitCode, 0) << replaced.err;
  const auto outcome = jsonLines(replaced.out);
  ASSERT_EQ(outcome.size(), 1u) << replaced.out;
  const auto& saved = outcome[0]["files"][0];
  EXPECT_EQ(saved["tables"].size(), 8u) << saved;
  EXPECT_EQ(saved["rows"], 3202) << saved;
  EXPECT_NE(saved["tables"].dump().find(R"({"name":"Order Details","rows":2155})"),
            std::string::npos)
      << saved;
  const std::string after = snapshot();
  EXPECT_NE(after, before) << "the tables were made again";
  const auto digests = [](const std::string& text) {
    std::multiset<std::string> parts;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part);)
      parts.insert(part.substr(std::min(part.size(), part.rfind(':'))));
    return parts;
  };
  EXPECT_EQ(digests(after), digests(before)) << after;
  db.execute("DROP SCHEMA \"mdbtools-nwind\" CASCADE");
}

// Two files whose tables have the same names: by default each gets a schema and both are saved;
// in one schema the second file's tables never take the place of the first's, and the second
// file ends saved with losses that name them.
TEST_F(WorkflowCliTest, TwoFilesWithTheSameTableNamesIntoPostgres) {
  VANTREL_REQUIRE_POSTGRES();
  const std::string url = *test::testPostgresUrl();
  const PostgresConnection db(url);
  const auto first = dir / "first.mdb";
  const auto second = dir / "second.mdb";
  std::filesystem::copy_file(nwind(), first);
  std::filesystem::copy_file(nwind(), second);
  db.execute("DROP SCHEMA IF EXISTS first CASCADE; DROP SCHEMA IF EXISTS second CASCADE");

  const auto apart = runProcess({kCli, "repair", "--to", url, first.string(), second.string()});
  EXPECT_EQ(apart.exitCode, 0) << apart.err;
  EXPECT_NE(apart.out.find("\nSaving Completed Successfully\nDestination: " + url +
                           ", schemas first, second\n"),
            std::string::npos)
      << apart.out;
  db.execute("DROP SCHEMA first CASCADE; DROP SCHEMA second CASCADE");

  const auto together =
      runProcess({kCli, "repair", "--to", url, "--one-schema", first.string(), second.string()});
  EXPECT_EQ(together.exitCode, 1) << together.err;
  const std::string losses = second.string() + ": 8 tables and 3202 rows not written";
  EXPECT_NE(together.out.find("\nRepairing failed for 1 file:\n" + losses), std::string::npos)
      << together.out;
  EXPECT_NE(together.out.find("  table [Orders]: not created, 830 rows not written (table [Orders] "
                              "(a table of that name was saved from another file of this run))"),
            std::string::npos)
      << together.out;
  EXPECT_NE(together.err.find("vantrel-cli: " + losses), std::string::npos) << together.err;
  const size_t at = together.out.find("Destination: " + url + ", schema ");
  ASSERT_NE(at, std::string::npos) << together.out;
  const size_t start = at + ("Destination: " + url + ", schema ").size();
  const std::string schema = together.out.substr(start, together.out.find('\n', start) - start);
  EXPECT_EQ(db.queryValue("SELECT count(*) FROM \"" + schema + "\".\"Orders\""), "830");
  db.execute("DROP SCHEMA \"" + schema + "\" CASCADE");
}

// The outcomes every front shows alike, here as the end text after the saving list and the
// exit status; and a destination disk that fills up in the middle of the sample, which ends
// the file at once with the reason and exit status 1.
TEST_F(WorkflowCliTest, OutcomesAreTheOnesEveryFrontShows) {
  for (const test::OutcomeCase& c : test::outcomeCases()) {
    SCOPED_TRACE(c.name);
    test::TempDir caseDir;
    std::vector<std::string> argv{kCli,          "repair", "--out",  (caseDir / "out").string(),
                                  "--overwrite", "no",     "--jobs", "1"};
    for (const std::string& source : c.prepare(caseDir.path()))
      argv.push_back(source);
    const auto result = runProcess(argv);
    EXPECT_EQ(result.exitCode, c.savedEverything ? 0 : 1) << result.err;
    EXPECT_NE(("\n" + result.out).find("\n" + c.endTextStart), std::string::npos) << result.out;
  }

  const std::string sample = VANTREL_SOURCE_DIR "/samples/sample-jet4.mdb";
  // Files may grow to 1 MiB: the destination's disk is full from there on.
  const auto full = runProcess({"/bin/bash", "-c", "trap '' XFSZ; ulimit -f 1024; exec \"$@\"",
                                "bash", kCli, "repair", "--out", (dir / "out").string(), sample});
  EXPECT_EQ(full.exitCode, 1) << full.err;
  const std::string reason = sample + ": the destination cannot be written: ";
  EXPECT_NE(full.out.find("\nRepairing failed for 1 file:\n" + reason), std::string::npos)
      << full.out;
  EXPECT_NE(full.err.find("vantrel-cli: " + reason), std::string::npos) << full.err;
  EXPECT_EQ(full.out.find("Successfully"), std::string::npos);
  EXPECT_NE(logText().find("Repairing failed for 1 file:\n" + reason), std::string::npos);
}

}  // namespace
}  // namespace vantrel
