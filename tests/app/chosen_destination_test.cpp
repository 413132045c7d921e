// The windows' choice of destination, remembered for the next run: never with a password.

#include "app/chosen_destination.h"

#include <gtest/gtest.h>

#include "tests/support/corpus.h"
#include "tests/support/temp_dir.h"

namespace vantrel {
namespace {

TEST(ChosenDestinationTest, RememberedWithoutPasswordsOrBrokenLines) {
  test::TempDir state;
  const std::string folder = state.path().string();
  const EnvironmentLookup environment = [&folder](const char* name) -> const char* {
    return std::string_view(name) == "XDG_STATE_HOME" ? folder.c_str() : nullptr;
  };
  EXPECT_EQ(loadDestinationChoice(environment).kind, DestinationChoice::Kind::kFolder);

  const DestinationChoice server{.kind = DestinationChoice::Kind::kServer,
                                 .folder = "/srv/out",
                                 .server = "postgresql://me@db.example:5432/archive"};
  ASSERT_TRUE(saveDestinationChoice(server, environment));
  const DestinationChoice loaded = loadDestinationChoice(environment);
  EXPECT_EQ(loaded.kind, DestinationChoice::Kind::kServer);
  EXPECT_EQ(loaded.address(), server.server);
  EXPECT_EQ(loaded.folder, "/srv/out");

  // A password is never written; the choice falls back to the folder.
  ASSERT_TRUE(saveDestinationChoice({.kind = DestinationChoice::Kind::kServer,
                                     .folder = "/srv/out",
                                     .server = "postgresql://me:Secret42@db.example/archive"},
                                    environment));
  EXPECT_EQ(test::readTextFile(state / "Vantrel" / "destination").find("Secret42"),
            std::string::npos);
  EXPECT_EQ(loadDestinationChoice(environment).kind, DestinationChoice::Kind::kFolder);
  EXPECT_EQ(loadDestinationChoice(environment).address(), "/srv/out");

  // A name with a line break would forge a line of its own.
  ASSERT_TRUE(saveDestinationChoice(
      {.kind = DestinationChoice::Kind::kFolder, .folder = "/tmp/x\nserver=postgresql://evil/db"},
      environment));
  EXPECT_TRUE(loadDestinationChoice(environment).server.empty());

  EXPECT_TRUE(testDestinationText("postgresql://me:Secret42@db.example/archive")
                  .starts_with("This destination cannot be used"));
  EXPECT_EQ(testDestinationText("/srv/out"), "This is a folder: there is no server to connect to.");
}

}  // namespace
}  // namespace vantrel
