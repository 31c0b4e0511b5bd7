#pragma once

#include <QByteArray>
#include <QString>

// A big mailbox for the fetch benchmarks: 10,000 messages, every tenth a phone message, half
// of them read.
namespace BenchMailbox {
constexpr int MessageCount = 10000;
constexpr int PhoneCount = 1000;

QByteArray Sample(int i, bool phone);
// Fills the Maildir at path and dates its folders back, so that a fetch right after trusts
// their times.
void Make(const QString &path);
}
