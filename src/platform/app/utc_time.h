#pragma once
// ISO-8601 instants on the command line (--utc-now) and in file names.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

using UtcTimePoint = std::chrono::system_clock::time_point;

// "2026-12-23T08:30:00Z", with optional fraction and a Z or +HH:MM / -HH:MM offset;
// a date alone means midnight UTC. Nothing else is accepted.
std::optional<UtcTimePoint> ParseIso8601Utc(std::string_view text);
std::string FormatIso8601Utc(UtcTimePoint t);    // "2026-12-23T08:30:00.000Z"
std::string FormatFileStampUtc(UtcTimePoint t);  // "20261223T083000Z", safe in a file name
