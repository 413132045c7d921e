#include <gtest/gtest.h>

#include <signal.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "destinations/postgres/postgres_connection.h"
#include "tests/support/outcome_cases.h"
#include "tests/support/postgres_server.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace vantrel {

// Counts the service's Progress signals.
class ProgressCounter : public QObject {
  Q_OBJECT

 public slots:
  void progress(int, int, const QString&, const QString&, qlonglong pagesRead,
                qlonglong pageCount) {
    ++count;
    last = {pagesRead, pageCount};
  }

 public:
  int count = 0;
  std::pair<qlonglong, qlonglong> last;
};

namespace {

const std::string kSourceDir = VANTREL_SOURCE_DIR;
const std::string kBinaryDir = VANTREL_BINARY_DIR;

std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A private session bus that starts `vantrel --automation` on demand through a service file,
// as an installed Vantrel is started by the desktop's bus.
class AutomationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "automation_tests";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr) new QCoreApplication(argc, argv);
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty()) GTEST_SKIP() << "dbus-daemon is not installed";

    const auto services = dir_.path() / "services";
    std::filesystem::create_directories(services);
    std::ofstream(services / "org.vantrel.Vantrel.service")
        << "[D-BUS Service]\nName=org.vantrel.Vantrel\nExec=" << kBinaryDir
        << "/gui/vantrel --automation\n";
    const auto config = dir_.path() / "bus.conf";
    // Only this test's service directory: an installed Vantrel's service file is not used.
    std::ofstream(config) << "<busconfig><type>session</type><keep_umask/><listen>unix:tmpdir="
                          << dir_.path().string() << "</listen><auth>EXTERNAL</auth><servicedir>"
                          << services.string()
                          << "</servicedir><policy context=\"default\"><allow "
                             "send_destination=\"*\" eavesdrop=\"true\"/><allow "
                             "eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString home = QString::fromStdString(dir_.path().string());
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/state"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    environment.remove(QStringLiteral("VANTREL_LOG_PATH"));
    environment.remove(QStringLiteral("VANTREL_FILE_PATH"));
    bus_.setProcessEnvironment(environment);
    bus_.start(daemon, {QStringLiteral("--config-file=") + QString::fromStdString(config.string()),
                        QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    ASSERT_TRUE(bus_.waitForReadyRead(10000)) << "the private bus did not start";
    address_ = QString::fromUtf8(bus_.readLine()).trimmed();
    connection_ = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(address_, QStringLiteral("automation-test")));
    ASSERT_TRUE(connection_->isConnected());
    service_ = std::make_unique<QDBusInterface>(
        QStringLiteral("org.vantrel.Vantrel"), QStringLiteral("/org/vantrel/Vantrel"),
        QStringLiteral("org.vantrel.Repair1"), *connection_);
    service_->setTimeout(300000);
  }

  void TearDown() override {
    if (connection_ && connection_->isConnected()) {
      // The service the bus started goes with the bus.
      const QDBusReply<uint> pid =
          connection_->interface()->servicePid(QStringLiteral("org.vantrel.Vantrel"));
      if (pid.isValid()) ::kill(static_cast<pid_t>(pid.value()), SIGTERM);
    }
    service_.reset();
    connection_.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("automation-test"));
    if (bus_.state() != QProcess::NotRunning) {
      bus_.terminate();
      bus_.waitForFinished(5000);
    }
  }

  test::TempDir dir_;
  QProcess bus_;
  QString address_;
  std::unique_ptr<QDBusConnection> connection_;
  std::unique_ptr<QDBusInterface> service_;
};

TEST_F(AutomationTest, AnalyzeAnswersWhatTheCommandLinePrints) {
  const std::string sample = kSourceDir + "/samples/sample-jet4-damaged.mdb";
  const QDBusReply<QString> reply =
      service_->call(QStringLiteral("Analyze"), QString::fromStdString(sample));
  ASSERT_TRUE(reply.isValid()) << reply.error().message().toStdString();
  const test::ProcessResult cli =
      test::runProcess({kBinaryDir + "/cli/vantrel-cli", "analyze", "--json", sample});
  EXPECT_EQ(reply.value().toStdString() + "\n", cli.out);
}

TEST_F(AutomationTest, RepairSavesEachFileAndLeavesTheSourceAsItWas) {
  const std::string sample = kSourceDir + "/samples/sample-jet4-damaged.mdb";
  const std::string before = fileBytes(sample);
  const auto folder = dir_.path() / "out";
  std::filesystem::create_directories(folder);
  const QDBusReply<QString> reply =
      service_->call(QStringLiteral("Repair"), QStringList{QString::fromStdString(sample)},
                     QString::fromStdString(folder.string()), QStringLiteral("no"));
  ASSERT_TRUE(reply.isValid()) << reply.error().message().toStdString();
  const auto json = nlohmann::json::parse(reply.value().toStdString());
  ASSERT_EQ(json["files"].size(), 1u);
  const auto& file = json["files"][0];
  EXPECT_EQ(file["status"], "saved");
  EXPECT_TRUE(std::filesystem::exists(file["destination"].get<std::string>()));
  EXPECT_GE(file["tables"].size(), 7u);
  EXPECT_GT(file["rows"].get<long long>(), 0);
  EXPECT_EQ(fileBytes(sample), before);
}

// A server's address reaches PostgreSQL through the registry the command line uses.
TEST_F(AutomationTest, RepairSavesIntoAServerNamedByItsAddress) {
  VANTREL_REQUIRE_POSTGRES();
  const std::string schema = test::uniqueSchemaName("dbus");
  const auto source = dir_.path() / (schema + ".mdb");
  std::filesystem::copy_file(kSourceDir + "/samples/sample-jet4.mdb", source);
  const QDBusReply<QString> reply =
      service_->call(QStringLiteral("Repair"), QStringList{QString::fromStdString(source.string())},
                     QString::fromStdString(*test::testPostgresUrl()), QStringLiteral("no"));
  ASSERT_TRUE(reply.isValid()) << reply.error().message().toStdString();
  const auto json = nlohmann::json::parse(reply.value().toStdString());
  ASSERT_EQ(json["files"].size(), 1u);
  EXPECT_EQ(json["files"][0]["status"], "saved") << json["files"][0]["problem"];
  EXPECT_TRUE(json["files"][0]["destination"].get<std::string>().ends_with(" schema " + schema));
  const PostgresConnection db(*test::testPostgresUrl());
  EXPECT_NE(db.queryValue("SELECT count(*) FROM pg_tables WHERE schemaname = $1", {schema}), "0");
  db.execute("DROP SCHEMA " + db.quoteIdentifier(schema) + " CASCADE");
}

// The outcomes every front shows alike, here as Repair's answer.
TEST_F(AutomationTest, RepairAnswersTheOutcomesEveryFrontShows) {
  for (const test::OutcomeCase& c : test::outcomeCases()) {
    SCOPED_TRACE(c.name);
    const test::TempDir dir;
    QStringList sources;
    for (const std::string& source : c.prepare(dir.path()))
      sources.push_back(QString::fromStdString(source));
    std::filesystem::create_directories(dir.path() / "out");
    const QDBusReply<QString> reply =
        service_->call(QStringLiteral("Repair"), sources,
                       QString::fromStdString((dir.path() / "out").string()), QStringLiteral("no"));
    ASSERT_TRUE(reply.isValid()) << reply.error().message().toStdString();
    const auto json = nlohmann::json::parse(reply.value().toStdString());
    std::vector<std::string> statuses;
    for (const auto& file : json["files"])
      statuses.push_back(file["status"]);
    EXPECT_EQ(statuses, c.statuses);
    EXPECT_TRUE(json["end_text"].get<std::string>().starts_with(c.endTextStart))
        << json["end_text"];
    EXPECT_EQ(json["saved_everything"], c.savedEverything);
  }
}

TEST_F(AutomationTest, ProgressComesAtMostTenTimesASecondAndEndsWhereTheWorkEnded) {
  const QString sample = QString::fromStdString(kSourceDir + "/samples/sample-jet4.mdb");
  // The first call starts the service; only the second one is timed.
  ASSERT_TRUE(QDBusReply<QString>(service_->call(QStringLiteral("Analyze"), sample)).isValid());
  // The first call's own signals are taken before the counting starts: a busy machine may
  // leave them waiting in the event queue past its reply.
  QTest::qWait(200);
  ProgressCounter counter;
  ASSERT_TRUE(connection_->connect(
      QStringLiteral("org.vantrel.Vantrel"), QStringLiteral("/org/vantrel/Vantrel"),
      QStringLiteral("org.vantrel.Repair1"), QStringLiteral("Progress"), &counter,
      SLOT(progress(int, int, QString, QString, qlonglong, qlonglong))));
  const auto folder = dir_.path() / "out";
  std::filesystem::create_directories(folder);
  QElapsedTimer clock;
  clock.start();
  const QDBusReply<QString> reply =
      service_->call(QStringLiteral("Repair"), QStringList{sample},
                     QString::fromStdString(folder.string()), QStringLiteral("no"));
  const qint64 elapsed = clock.elapsed();
  ASSERT_TRUE(reply.isValid()) << reply.error().message().toStdString();
  QTest::qWait(200);  // the signals sent before the reply are all taken
  EXPECT_GE(counter.count, 1);
  EXPECT_LE(counter.count, elapsed / 100 + 2) << "in " << elapsed << " ms";
  EXPECT_GT(counter.last.second, 0);
}

TEST_F(AutomationTest, BadArgumentsGetAnErrorThatSaysWhy) {
  const QDBusReply<QString> relative =
      service_->call(QStringLiteral("Analyze"), QStringLiteral("samples/sample-jet4.mdb"));
  EXPECT_EQ(relative.error().type(), QDBusError::InvalidArgs);
  EXPECT_EQ(relative.error().message(),
            QStringLiteral("samples/sample-jet4.mdb is not an absolute path"));
  const QDBusReply<QString> relativeFolder =
      service_->call(QStringLiteral("Repair"),
                     QStringList{QString::fromStdString(kSourceDir + "/samples/sample-jet4.mdb")},
                     QStringLiteral("out"), QStringLiteral("no"));
  EXPECT_EQ(relativeFolder.error().type(), QDBusError::InvalidArgs);
  EXPECT_EQ(relativeFolder.error().message(), QStringLiteral("out is not an absolute path"));
  // A server's address goes to the same registry as the command line's; one it refuses is
  // refused with the reason, without the password it holds.
  const QDBusReply<QString> password = service_->call(
      QStringLiteral("Repair"),
      QStringList{QString::fromStdString(kSourceDir + "/samples/sample-jet4.mdb")},
      QStringLiteral("postgresql://me:secret@db.invalid/archive"), QStringLiteral("no"));
  EXPECT_EQ(password.error().type(), QDBusError::InvalidArgs);
  EXPECT_TRUE(password.error().message().contains(QStringLiteral("PGPASSWORD")));
  EXPECT_FALSE(password.error().message().contains(QStringLiteral("secret")));
  // A file that is there but is no Access database is analysed, and the answer says why.
  const auto empty = dir_.path() / "empty.mdb";
  std::ofstream(empty).flush();
  const QDBusReply<QString> unopened =
      service_->call(QStringLiteral("Analyze"), QString::fromStdString(empty.string()));
  ASSERT_TRUE(unopened.isValid()) << unopened.error().message().toStdString();
  const auto answer = nlohmann::json::parse(unopened.value().toStdString());
  EXPECT_EQ(answer["opened"], false);
  EXPECT_EQ(answer["reason"], "Cannot open " + empty.string() + ": the file is empty (0 bytes)");

  const QDBusReply<QString> missing =
      service_->call(QStringLiteral("Analyze"), QStringLiteral("/no/such/file.mdb"));
  EXPECT_EQ(missing.error().type(), QDBusError::InvalidArgs);
  EXPECT_EQ(missing.error().message(), QStringLiteral("/no/such/file.mdb does not exist"));
  const QDBusReply<QString> overwrite =
      service_->call(QStringLiteral("Repair"),
                     QStringList{QString::fromStdString(kSourceDir + "/samples/sample-jet4.mdb")},
                     QString::fromStdString(dir_.path().string()), QStringLiteral("maybe"));
  EXPECT_EQ(overwrite.error().type(), QDBusError::InvalidArgs);
  EXPECT_EQ(overwrite.error().message(),
            QStringLiteral("overwrite must be \"yes\" or \"no\", not \"maybe\""));
}

}  // namespace
}  // namespace vantrel

#include "automation_test.moc"
