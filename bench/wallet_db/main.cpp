// Times the wallet database's hottest queries (an account's token list with
// its balance marks, and a page of transaction history) on a SQLCipher 4 file
// against the same statements on a plain file with the same rows, in one run,
// and prints the encrypted / plain ratio of each (goal: at most 1.5).
// Run by hand:
//   build/bin/bench_wallet_db [folder]   (default: a new temporary folder)

#include "app/wallet/storage/db/app_database.h"
#include "testutil/program_usage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

using namespace qv::wallet;

namespace {

// Opens one database with a key and one without, fills both through the same function, and runs
// the same sequence of queries on each. A first pass over both files is thrown away and the second
// gives the printed times. Each query also checks its number of rows, so a wrong result fails the
// run instead of giving a misleading time. The goal is only printed: the exit code is 0 whatever
// the ratio.
constexpr int kTokens = 2'000;        // shown tokens of the chain
constexpr int kAccounts = 20;
constexpr int kTransactions = 100'000;
constexpr int kRounds = 200;
const QString kChain = QStringLiteral("56");
const QString kEvm = QStringLiteral("evm");

// Account i as 40 hex digits padded with zeros, so account 19 ends in 13.
QString accountAddress(int i)
{
    return QStringLiteral("0x%1").arg(i, 40, 16, QLatin1Char('0'));
}

// Token 0 is the chain's native coin. The others start above 0x100000, so token 1 ends in 100001
// and no token shares an address with one of the accounts.
QString tokenAddress(int t)
{
    return t == 0 ? QStringLiteral("native") : QStringLiteral("0x%1").arg(0x100000 + t, 40, 16, QLatin1Char('0'));
}

// Writes tokens, balances and history as three batches and stops at the first that fails. The rows
// depend only on the loop counters, which makes the two files hold the same data.
bool fill(AppDatabase &db)
{
    QList<TokenCompanion> tokens;
    for (int t = 0; t < kTokens; ++t) {
        TokenData row;
        row.address = tokenAddress(t);
        row.chainid = kChain;
        row.chainType = kEvm;
        row.name = QStringLiteral("Token %1").arg(t);
        row.symbol = QStringLiteral("T%1").arg(t);
        row.decimals = 18;
        row.coinLogo = QStringLiteral("https://logo.example/%1.png").arg(t);
        row.showStatus = 1;
        row.sort = t;
        row.createdAt = row.updatedAt = t;
        tokens.append(TokenCompanion::fromRow(row));
    }
    if (const Status s = db.tokens().batchInsertUpdateTokenDatas(tokens); !s) {
        std::fprintf(stderr, "tokens: %s\n", qPrintable(s.error().left(300)));
        return false;
    }

    QList<AddressBalanceCompanion> balances;
    for (int a = 0; a < kAccounts; ++a) {
        // Each account holds every tenth token, beginning with the native one: 200 balances an
        // account, 4,000 in all. The token query thus meets tokens both with and without a
        // balance.
        for (int t = 0; t < kTokens; t += 10) {
            AddressBalanceData b;
            b.accountAddress = accountAddress(a);
            b.tokenAddress = tokenAddress(t);
            // Chain type, chain, account and token together make the key unique for each balance.
            b.uniqKey = kEvm + u'_' + kChain + u'_' + b.accountAddress + u'_' + b.tokenAddress;
            b.accountId = QStringLiteral("acc%1").arg(a);
            b.chainid = kChain;
            b.chainType = kEvm;
            b.decimals = 18;
            b.balance = QStringLiteral("12345");
            b.createdAt = b.updatedAt = 1;
            balances.append(AddressBalanceCompanion::fromRow(b));
        }
    }
    if (const Status s = db.batchInsert(balances); !s) {
        std::fprintf(stderr, "balances: %s\n", qPrintable(s.error().left(300)));
        return false;
    }

    QList<TransactionsCompanion> history;
    for (int i = 0; i < kTransactions; ++i) {
        Transaction t;
        t.uniqKey = QStringLiteral("u%1").arg(i);
        t.hash = QStringLiteral("0x%1").arg(i, 64, 16, QLatin1Char('0'));
        // Senders rotate through the accounts and the receiver is the next one, so an account
        // sends 5,000 transactions and receives 5,000.
        t.fromAddress = accountAddress(i % kAccounts);
        t.toAddress = accountAddress((i + 1) % kAccounts);
        t.txType = i % 3 == 0 ? QStringLiteral("native") : QStringLiteral("erc20");
        t.chainType = kEvm;
        t.chainid = kChain;
        t.blockNumber = QString::number(i);
        t.amount = QStringLiteral("1000");
        // Uses the same test as the type above, so native rows are BNB and the other two thirds
        // USDT. An account sends about 3,333 USDT rows and receives as many, far more than the
        // history query pages through.
        t.symbol = i % 3 == 0 ? QStringLiteral("BNB") : QStringLiteral("USDT");
        t.status = 0;
        // One millisecond apart, so no two rows share a timestamp and the order by time has no
        // ties.
        t.timestamp = 1'700'000'000'000 + i;
        t.createdAt = t.updatedAt = t.timestamp;
        history.append(TransactionsCompanion::fromRow(t));
    }
    const Status s = db.transactions().batchInsertUpdateTransactionsDatas(history);
    if (!s)
        std::fprintf(stderr, "history: %s\n", qPrintable(s.error().left(300)));
    return bool(s);
}

// Mean time of a query in milliseconds over kRounds calls, or -1 as soon as one call fails. There
// is no warm-up here; the caller runs a whole pass beforehand.
double timeMs(const std::function<bool()> &query)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kRounds; ++i) {
        if (!query())
            return -1;
    }
    return double(timer.nsecsElapsed()) / 1e6 / kRounds;
}

// A negative value means that the query failed.
struct Timings
{
    double tokenList = 0;
    double historyPage = 0;
};

// The round counter picks the account and the page, and starts at 0 for each query, so both files
// get identical calls in the same order. With 200 rounds and 20 accounts, each account is asked
// for 10 times.
Timings measure(AppDatabase &db)
{
    int round = 0;
    Timings t;
    t.tokenList = timeMs([&] {
        const auto rows = db.tokens().findTokenByChainAndBalance(accountAddress(round++ % kAccounts), kEvm, kChain);
        // All the chain's tokens must come back, including the nine in ten for which the account
        // has no balance.
        return rows && rows.value().size() == kTokens;
    });
    round = 0;
    t.historyPage = timeMs([&] {
        // Asks for 20 rows at an offset that moves on by a page each round and wraps after 50:
        // round 7 reads account 7 from offset 140. The last offset is 980, still well inside an
        // account's USDT rows, so a full page is expected.
        const auto rows = db.transactions().findTransactionByChainAddress(kEvm, kChain, accountAddress(round % kAccounts),
                                                           QStringLiteral("USDT"), true, 20, (round % 50) * 20);
        // Raised after the call because the call uses the counter twice, for the account and for
        // the offset.
        ++round;
        return rows && rows.value().size() == 20;
    });
    return t;
}

} // namespace

const char *const kUsage =
    "usage: bench_wallet_db [FOLDER]\n"
    "Times the wallet database's hottest queries on an encrypted file against a plain one with the\n"
    "same rows. FOLDER holds both files; without it a new temporary folder is used and removed.\n";

int main(int argc, char **argv)
{
    qv::program::benchArguments(argc, argv, kUsage, 1);
    QCoreApplication app(argc, argv);
    QTemporaryDir temp;
    // The temporary folder exists in either case and is removed when main returns. The databases
    // are declared after it, so they are destroyed first.
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();

    auto encrypted = AppDatabase::open(dir + QStringLiteral("/bench-encrypted.sqlite"), "bench key");
    auto plain = AppDatabase::openPlain(dir + QStringLiteral("/bench-plain.sqlite"));
    if (!encrypted || !plain) {
        std::fprintf(stderr, "open failed: %s%s\n", qPrintable(encrypted.error()), qPrintable(plain.error()));
        return 1;
    }
    std::printf("filling %d tokens, %d balances, %d transactions per file ...\n", kTokens, kAccounts * kTokens / 10,
                kTransactions);
    if (!fill(*encrypted.value()) || !fill(*plain.value())) {
        std::fprintf(stderr, "fill failed\n");
        return 1;
    }
    // Warm both page caches the same way before timing.
    measure(*plain.value());
    measure(*encrypted.value());
    const Timings p = measure(*plain.value());
    const Timings e = measure(*encrypted.value());
    // Checked before printing, because a -1 would otherwise turn into a meaningless ratio.
    if (p.tokenList < 0 || e.tokenList < 0 || p.historyPage < 0 || e.historyPage < 0) {
        std::fprintf(stderr, "a query failed\n");
        return 1;
    }
    std::printf("%-32s %10s %10s %8s\n", "query", "plain ms", "cipher ms", "ratio");
    std::printf("%-32s %10.3f %10.3f %8.2f\n", "token list of an account", p.tokenList, e.tokenList,
                e.tokenList / p.tokenList);
    std::printf("%-32s %10.3f %10.3f %8.2f\n", "transaction history page", p.historyPage, e.historyPage,
                e.historyPage / p.historyPage);
    std::printf("goal: ratio <= 1.5\n");
    return 0;
}
