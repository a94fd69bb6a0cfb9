#pragma once

#include "ResultRecords.h"

#include <memory>
#include <ostream>

enum class OutputFormat
{
    json,
    csv,
    table
};

// Writes records as they come, each format in its own way: JSON lines, CSV
// under one header, or an aligned table for people in the page's units.
class RecordWriter
{
public:
    virtual ~RecordWriter() = default;
    virtual void write (const Record& record) = 0;
};

// `keys` are the columns that CSV and the table lay out before the first record.
std::unique_ptr<RecordWriter> makeRecordWriter (OutputFormat format, std::ostream& out, const std::vector<std::string>& keys);

// A record's values as the table shows them, one per column the record has:
// the column's heading and the value in the page's units, one decimal.
struct ShownValue
{
    std::string heading;
    std::string text;
};

std::vector<ShownValue> shownValues (const Record& record);
