// The destination registry chooses the destination by its address: a kind of destination the
// tests alone register (one folder of code and one line here) gets, through the workflow the
// command line runs, the tables, rows, relations and queries, with every value typed after its
// column, and is never given a file.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "app/saving_run.h"
#include "tests/support/memory_destination.h"
#include "tests/support/temp_dir.h"

namespace vantrel {
namespace {

bool kindFits(int jetType, SavedValue::Kind kind) {
  using Kind = SavedValue::Kind;
  if (kind == Kind::Null) return jetType != 1;  // a boolean always has its value
  switch (jetType) {
    case 1:
      return kind == Kind::Boolean;
    case 2:
    case 3:
    case 4:
      return kind == Kind::Integer;
    case 5:
    case 16:
      return kind == Kind::Decimal;
    case 6:
    case 7:
      return kind == Kind::Double;
    case 8:
      return kind == Kind::DateTime;
    case 9:
    case 11:
      return kind == Kind::Bytes;
    case 10:
    case 12:
      return kind == Kind::Text;
    case 15:
      return kind == Kind::Guid;
    default:
      return false;
  }
}

class Answers : public SavingHooks {
 public:
  OverwriteAnswer askOverwrite(const std::filesystem::path&) override {
    return OverwriteAnswer::No;
  }
  bool confirmOverwrite(const std::filesystem::path&) override { return false; }
};

class ListHooks : public SilentRunHooks {
 public:
  void appendSavingListLine(int, std::string_view text) override { lines.emplace_back(text); }
  std::vector<std::string> lines;
};

class DestinationChoiceTest : public ::testing::TestWithParam<const char*> {};

TEST_P(DestinationChoiceTest, ARegisteredDestinationGetsEverythingTyped) {
  const auto recorded = std::make_shared<test::MemoryStore>();
  registerMemoryDestination(destinationRegistry(), recorded);
  test::TempDir dir;
  ListHooks hooks;
  RunState run{hooks};
  Answers answers;
  const std::string source = std::string(VANTREL_SOURCE_DIR) + "/samples/" + GetParam();
  SavingRequest request{.sourceFiles = {source, source}, .destination = "memory:"};
  request.startTime = LogTime{.hour = 9, .minute = 5, .second = 7};
  const SavingOutcome outcome = runSaving(request, run, answers, nullptr);
  destinationRegistry().removeEntry("memory");

  ASSERT_EQ(outcome.files.size(), 2u);
  EXPECT_EQ(outcome.files[0].status, SavedFile::Status::Saved);
  EXPECT_EQ(outcome.files[0].destination, "memory:Repair_9-5-7/" + outcome.files[0].place.name);
  // Two sources of one name each get a destination name of their own, and no file is made.
  const std::string stem = std::filesystem::path(source).stem().string();
  EXPECT_EQ(recorded->places,
            (std::vector<std::string>{"Repair_9-5-7/" + stem, "Repair_9-5-7/" + stem + " (2)"}));
  EXPECT_FALSE(std::filesystem::exists("Repair_9-5-7"));
  EXPECT_EQ(recorded->closed, 2);
  for (const auto& [table, rows] : recorded->rows) {
    const TableDescription& description = recorded->tables.at(table);
    for (const auto& row : rows) {
      for (size_t i = 0; i < row.size() && i < description.columns.size(); ++i)
        EXPECT_TRUE(kindFits(description.columns[i].jetType, row[i]))
            << table << "." << description.columns[i].name;
    }
  }
  EXPECT_FALSE(recorded->relations.empty());
  EXPECT_FALSE(recorded->queries.empty());
  // The saving list counts the rows the destination took.
  ASSERT_FALSE(recorded->rows.empty());
  for (const auto& [table, rows] : recorded->rows) {
    const auto line = std::find(hooks.lines.begin(), hooks.lines.end(),
                                "Repairing Table :                   " + table);
    ASSERT_NE(line, hooks.lines.end()) << table;
    // Both files wrote into the one store: each counted half of its rows.
    EXPECT_EQ(*(line + 2), "Total Records Recovered :   " + std::to_string(rows.size() / 2))
        << table;
  }
}

// An address its kind refuses (a password in a server's URL) reads no source, and every file
// says why; the address is never repeated, as it may hold the password.
TEST(DestinationRefusalTest, AnAddressItsKindRefusesSavesNothingAndSaysWhy) {
  ListHooks hooks;
  RunState run{hooks};
  Answers answers;
  const std::string source = std::string(VANTREL_SOURCE_DIR) + "/samples/sample-jet4.mdb";
  const SavingRequest request{.sourceFiles = {source, source},
                              .destination = "postgresql://me:secret@db.invalid/archive"};
  const SavingOutcome outcome = runSaving(request, run, answers, nullptr);
  ASSERT_EQ(outcome.files.size(), 2u);
  for (const SavedFile& file : outcome.files) {
    EXPECT_EQ(file.status, SavedFile::Status::NotCreated);
    EXPECT_NE(file.problem.find("PGPASSWORD"), std::string::npos) << file.problem;
    EXPECT_EQ(file.problem.find("secret"), std::string::npos) << file.problem;
    EXPECT_EQ(file.destination.string().find("secret"), std::string::npos);
  }
  EXPECT_FALSE(savedEverything(outcome));
  EXPECT_EQ(outcome.destinations, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Samples, DestinationChoiceTest,
                         ::testing::Values("sample-jet3.mdb", "sample-jet4.mdb"));

}  // namespace
}  // namespace vantrel
