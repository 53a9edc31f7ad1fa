// What only an agenda on a server has: its own schema, its constraint, notifications and faults.
#include "ArchiveFixture.h"
#include "BackupFolder.h"
#include "FileStore.h"
#include "DemoData.h"
#include "LikePattern.h"
#include "ServerSchema.h"


#include <atomic>
#include <chrono>
#include <thread>

namespace {

class ServerTest : public ArchiveFixture {
protected:
    ServerTest() : ArchiveFixture(ArchiveKind::Server) {}
};

} // namespace

TEST(ConnectionLineTest, parsesRefusesPasswordsAndMakesTlsTheDefaultOverTcp)
{
    QString reason;
    EXPECT_FALSE(ConnectionLine::parse("  ", &reason));
    EXPECT_EQ(reason, "la riga di connessione è vuota");
    EXPECT_FALSE(ConnectionLine::parse("host=server dbname", &reason));
    EXPECT_TRUE(reason.startsWith("la riga di connessione non è valida (")) << reason.toStdString();
    EXPECT_FALSE(ConnectionLine::parse("postgresql://reception:segreta@server/calvora", &reason));
    EXPECT_TRUE(reason.startsWith("la riga di connessione contiene una password")) << reason.toStdString();

    QProcessEnvironment none(QProcessEnvironment::InheritFromParent);
    none.clear();
    const QTemporaryDir home; // no ~/.postgresql/root.crt there, until one is put there below
    none.insert("HOME", home.path());
    QProcessEnvironment socketHost = none;
    socketHost.insert("PGHOST", "/var/run/postgresql");
    QProcessEnvironment tcpHost = none;
    tcpHost.insert("PGHOST", "db.studio.lan");
    QProcessEnvironment chosenMode = none;
    chosenMode.insert("PGSSLMODE", "disable");
    const struct {
        const char* line;
        const QProcessEnvironment& environment;
        bool tls;
    } cases[] = {
        {"host=server.studio.lan dbname=calvora", none, true},
        {"postgresql://server.studio.lan:5433/calvora?user=reception", none, true},
        {"hostaddr=192.168.1.10 dbname=calvora", none, true},
        {"host=/var/run/postgresql,server dbname=calvora", none, true},
        {"host=server sslmode=disable", none, false},
        {"host=server sslmode=verify-full", none, false},
        {"host=/var/run/postgresql dbname=calvora", none, false},
        {"postgresql:///calvora?host=/tmp", none, false},
        {"dbname=calvora", none, false},
        {"dbname=calvora", socketHost, false},
        {"dbname=calvora", tcpHost, true},
        {"service=studio", none, false}, // the service file's sslmode stands
        {"host=server dbname=calvora", chosenMode, false},
    };
    for (const auto& c : cases) {
        const std::optional<ConnectionLine> line = ConnectionLine::parse(c.line);
        ASSERT_TRUE(line) << c.line;
        EXPECT_EQ(line->requiresTls(c.environment), c.tls) << c.line;
        const ConnectionLine::Options options = line->connectionOptions(c.environment);
        EXPECT_EQ(options.contains({"sslmode", "require"}), c.tls) << c.line;
        EXPECT_TRUE(options.contains({"client_encoding", "UTF8"}));
    }
    // With a root certificate the server's certificate and name are checked against it; a fingerprint
    // confirmed for the line's host is checked instead, and no root is then consulted.
    QDir(home.path()).mkpath(".postgresql");
    TestSupport::writeFile(home.filePath(".postgresql/root.crt"), "radice");
    ConnectionLine line = *ConnectionLine::parse("host=server.studio.lan dbname=calvora");
    EXPECT_TRUE(line.connectionOptions(none).contains({"sslmode", "verify-full"}));
    ServerFingerprints trusted;
    trusted.set("server.studio.lan:5432", ServerFingerprints::fingerprintOf("certificato"));
    line.setTrusted(trusted);
    const ConnectionLine::Options pinned = line.connectionOptions(none);
    EXPECT_TRUE(pinned.contains({"sslmode", "require"}));
    EXPECT_TRUE(pinned.contains({"sslrootcert", ConnectionLine::noRootCertificate()}));
    EXPECT_FALSE(QFileInfo::exists(ConnectionLine::noRootCertificate()));

    // What the line chooses stands.
    const ConnectionLine::Options chosen =
        ConnectionLine::parse("host=server connect_timeout=10 application_name=Reception")->connectionOptions(none);
    EXPECT_TRUE(chosen.contains({"connect_timeout", "10"}));
    EXPECT_FALSE(chosen.contains({"application_name", "Calvora"}));
}

TEST_F(ServerTest, schemaIsCreatedOnceWhenTwoComputersStartTogether)
{
    const QString line = server->createDatabase();
    std::atomic<int> ready{0};
    QString errors[2];
    auto startOne = [&](int i) {
        ++ready;
        while (ready < 2)
            std::this_thread::yield();
        errors[i] = TestSupport::errorOf([&] { ServerArchive(*ConnectionLine::parse(line), std::make_unique<BackupFolder>(dir.path())); });
    };
    std::thread first(startOne, 0), second(startOne, 1);
    first.join();
    second.join();
    EXPECT_EQ(errors[0], QString());
    EXPECT_EQ(errors[1], QString());
    const std::unique_ptr<PgConnection> c = PgConnection::open(*ConnectionLine::parse(line));
    EXPECT_EQ(c->query("SELECT string_agg(version::text, ',') FROM calvora_schema").text(0, 0), QString::number(ServerSchema::currentVersion));
    EXPECT_EQ(c->query("SELECT count(*) FROM dentists").integer(0, 0), 3);
    EXPECT_EQ(c->query("SELECT count(*) FROM settings").integer(0, 0), 1);
    EXPECT_EQ(ServerSchema::inspect(*c).content, ServerSchema::Content::Calvora);
}

// An archive of the first server format, as an older Calvora left it, is brought to the second when a
// program starts on it: its appointments stay, and a change of one is then told with its id.
TEST_F(ServerTest, aFirstFormatArchiveIsUpgradedKeepingItsAppointments)
{
    const QString line = server->createDatabase();
    const std::unique_ptr<PgConnection> c = PgConnection::open(*ConnectionLine::parse(line));
    c->transaction([&] { ServerSchema::prepareInTransaction(*c, 1); });
    c->execute("INSERT INTO appointments (dentist_id, day, start_min, duration_min, patient) VALUES "
               "(1, '2024-12-03', 600, 30, 'Anna Verdi')");
    (void)ServerArchive(*ConnectionLine::parse(line), std::make_unique<BackupFolder>(dir.path()));
    EXPECT_EQ(c->query("SELECT version FROM calvora_schema").integer(0, 0), ServerSchema::currentVersion);
    EXPECT_EQ(c->query("SELECT string_agg(patient, ',') FROM appointments").text(0, 0), "Anna Verdi");
    c->execute("LISTEN calvora; UPDATE appointments SET patient = 'Anna Rossi'");
    QList<PgConnection::Notification> received;
    ASSERT_TRUE(c->takeNotifications(received));
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0].payload, "appointments:" + c->query("SELECT id FROM appointments").text(0, 0));
}

TEST_F(ServerTest, aDatabaseThatIsNotCalvorasIsRefusedUntouched)
{
    const QString line = server->createDatabase();
    PgConnection::open(*ConnectionLine::parse(line))->execute("CREATE TABLE fatture (numero integer)");
    EXPECT_EQ(TestSupport::errorOf([&] { ServerArchive(*ConnectionLine::parse(line), std::make_unique<BackupFolder>(dir.path())); }), ServerSchema::foreignText());
    EXPECT_EQ(PgConnection::open(*ConnectionLine::parse(line))
                  ->query("SELECT count(*) FROM pg_tables WHERE schemaname = 'public'")
                  .integer(0, 0),
              1);
    EXPECT_TRUE(ServerArchive::probe(line).message.startsWith("Connessione riuscita, ma il database contiene già"));
    EXPECT_TRUE(ServerArchive::probe(serverLine).ok);
}

TEST_F(ServerTest, theServerRefusesOverlapsWhoeverWrites)
{
    const QString row = "INSERT INTO appointments (dentist_id, day, start_min, duration_min, patient) VALUES ";
    sql(row + "(1, '2024-12-03', 600, 30, 'Anna Verdi')");
    const auto refusal = [&](const QString& values) {
        try {
            sql(row + values);
        } catch (const DatabaseError& error) {
            return error.kind();
        }
        return DatabaseError::Kind::General;
    };
    EXPECT_EQ(refusal("(1, '2024-12-03', 615, 15, 'Sovrapposto')"), DatabaseError::Kind::Overlap);
    EXPECT_EQ(refusal("(1, '2024-12-03', 540, 90, 'Intorno')"), DatabaseError::Kind::Overlap);
    EXPECT_NO_THROW(sql(row + "(1, '2024-12-03', 630, 15, 'Dopo')"));
    EXPECT_NO_THROW(sql(row + "(2, '2024-12-03', 600, 30, 'Altro dentista')"));
    EXPECT_NO_THROW(sql(row + "(1, '2024-12-04', 600, 30, 'Altro giorno')"));
    EXPECT_EQ(refusal("(1, '2024-12-03', 600, 30, 'Doppio'), (3, '2024-12-03', 600, 30, 'Buono')"),
              DatabaseError::Kind::Overlap);
    EXPECT_EQ(count(), 4);
}

TEST_F(ServerTest, aTextTheServerCannotKeepIsRefusedClearly)
{
    EXPECT_EQ(store->save(booking(1, "2024-12-03", 600, 30, QString("Anna") + QChar(0) + "Verdi")),
              "Errore durante il salvataggio: il testo contiene un carattere nullo (NUL), che il server non può "
              "conservare");
    EXPECT_EQ(count(), 0);
}

TEST_F(ServerTest, aServerThatGoesAwayFailsInItalianAndIsReconnectedWithoutRestart)
{
    ASSERT_FALSE(store->save(booking(1, "2024-12-03", 600, 30, "Prima")));
    const std::unique_ptr<AgendaArchive> otherArchive = openArchive();
    Store other(*otherArchive);
    rawServer.reset();
    server->stop("immediate");

    const std::optional<QString> failed = store->save(booking(1, "2024-12-03", 660, 30, "Durante"));
    ASSERT_TRUE(failed);
    EXPECT_TRUE(failed->startsWith("Errore durante il salvataggio: il server dell'archivio non risponde")) << failed->toStdString();
    EXPECT_TRUE(failed->endsWith("Calvora si ricollega da solo appena il server torna raggiungibile."));
    EXPECT_FALSE(store->move(store->weekAppointments().first().id, QDate(2024, 12, 4), 1, 600));
    EXPECT_TRUE(store->alertMessage()->startsWith("Impossibile spostare l'appuntamento.\nErrore durante il salvataggio: "
                                                  "il server dell'archivio non risponde"))
        << store->alertMessage()->toStdString();
    store->showDate(QDate(2024, 12, 10));
    EXPECT_TRUE(store->alertMessage()->startsWith("Errore nella lettura degli appuntamenti: il server dell'archivio"));
    EXPECT_FALSE(store->refreshIfChangedElsewhere());
    store->setAlertMessage(std::nullopt);

    server->start();
    store->showDate(QDate(2024, 12, 3));
    // Reconnected by the change check, which says so once so that what is on show is read again.
    EXPECT_TRUE(TestSupport::eventually([&] { return store->refreshIfChangedElsewhere(); }, 8000));
    EXPECT_EQ(patients(store->weekAppointments()), QStringList{"Prima"});
    EXPECT_FALSE(store->save(booking(1, "2024-12-03", 660, 30, "Dopo")));
    // The other computer's next operation connects again by itself.
    EXPECT_TRUE(TestSupport::eventually([&] { return !other.save(booking(2, "2024-12-03", 600, 30, "Altrove")); },
                                        8000));
    rawServer = server->connect(serverLine.section("dbname=", 1).section(' ', 0, 0));
    EXPECT_EQ(count(), 3);
}

// The server goes away while it commits: the save is not reported done, and indeed nothing was written.
TEST_F(ServerTest, aCommitWhoseAnswerIsLostIsNotReportedSaved)
{
    sql("CREATE FUNCTION slow_commit() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN PERFORM pg_sleep(1); "
        "RETURN NULL; END $$");
    sql("CREATE CONSTRAINT TRIGGER slow_commit AFTER INSERT ON appointments DEFERRABLE INITIALLY DEFERRED "
        "FOR EACH ROW EXECUTE FUNCTION slow_commit()");
    std::thread killer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        const std::unique_ptr<PgConnection> admin = PgConnection::open(*ConnectionLine::parse(serverLine));
        admin->query("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = 'Calvora' "
                     "AND query = 'COMMIT'");
    });
    const std::optional<QString> message = store->save(booking(1, "2024-12-03", 600, 30));
    killer.join();
    ASSERT_TRUE(message);
    EXPECT_TRUE(message->startsWith("Errore durante il salvataggio: la conferma del server è andata persa"))
        << message->toStdString();
    EXPECT_EQ(count(), 0);
}

// The search's expressions are the ones the trigram indexes hold, so the server can serve it from them
// (on a table this small it may still prefer to read it whole; the ten-year agenda is in the note).
TEST_F(ServerTest, searchCanBeServedByTheTrigramIndexes)
{
    rawServer->execute("SET enable_seqscan = off");
    const PgResult plan = rawServer->query("EXPLAIN " + ServerArchive::searchStatement(200), {"%pz9zq%"});
    QString text;
    for (int i = 0; i < plan.rows(); ++i)
        text += plan.text(i, 0) + '\n';
    for (const char* index : {"idx_appointments_patient_trgm", "idx_appointments_phone_trgm",
                              "idx_appointments_treatment_trgm"})
        EXPECT_TRUE(text.contains(QString("Bitmap Index Scan on ") + index)) << text.toStdString();
}

// Six weeks of demo appointments in both archives: every search text finds the same appointments, the
// search panel shows the same list, and the suggestions hold the same treatments (equally used ones
// may come in another order).
TEST_F(ServerTest, onTheDemoDataTheServerFindsWhatTheFileFinds)
{
    Database file(dir.filePath("confronto.sqlite"));
    FileStore local(file);
    for (int week = 0; week < 6; ++week) {
        for (Store* s : {store.get(), static_cast<Store*>(&local)}) {
            s->showDate(QDate(2024, 12, 2).addDays(7 * week));
            ASSERT_GT(DemoData::seed(*s), 20);
        }
    }
    ASSERT_EQ(count(), file.query("SELECT COUNT(*) FROM appointments", {}, [](const SQLRow& r) {
        return r.integer(0);
    }).value(0));
    QStringList texts{"%", "_", "__", "a%o", "3_3", "ro", "RO", "Ro", "à", "È", "ò", "zz", "'", "\\"};
    for (const Appointment& a : local.fetchAppointments("2024-01-01", "2025-12-31"))
        for (const QString& field : {a.patient, a.phone, a.treatment})
            for (int at = 0; at + 3 <= field.size(); at += 5)
                texts << field.mid(at, 3) << field.mid(at, 3).toUpper() << field.mid(at, 2) + '_';
    texts.removeDuplicates();
    SqliteArchive fileArchive(file);
    const auto ids = [](const QList<Appointment>& list) {
        QList<qint64> result;
        for (const Appointment& a : list)
            result << a.id;
        std::sort(result.begin(), result.end());
        return result;
    };
    int differing = 0;
    for (const QString& text : texts) {
        const QString pattern = LikePattern::containing(text);
        if (ids(fileArchive.search(pattern, 100000)) != ids(archive->search(pattern, 100000))) {
            ++differing;
            ADD_FAILURE() << text.toStdString();
        }
        if (ids(local.search(text)) != ids(store->search(text)))
            ADD_FAILURE() << "search panel: " << text.toStdString();
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(texts.size(), 200);
    QStringList onServer = store->treatmentSuggestions(), inFile = local.treatmentSuggestions();
    EXPECT_EQ(onServer.first(), inFile.first());
    onServer.sort();
    inFile.sort();
    EXPECT_EQ(onServer, inFile);
}
