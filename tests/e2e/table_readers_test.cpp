// The membership table read by the tools its users read it with: R's
// read.delim and pandas' read_csv with a tab separator must give one row per
// membership and every name as the report lists it, quotes and all. Each
// tool that is not installed (CI installs both) is skipped.
#include "program_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct TableReader {
    const char* tool;
    std::vector<std::string> probe;      // runs when the tool and its library are installed
    std::vector<std::string> arguments;  // the script; the table's path follows
};

// Each script prints the number of rows and columns, then each name on a
// line of its own.
const TableReader tableReaders[] = {
    {"/usr/bin/Rscript",
     {"-e", "invisible(read.delim)"},
     {"-e",
      "a <- commandArgs(TRUE); t <- read.delim(a[1]); cat(nrow(t), ' ', ncol(t), '\\n', sep = ''); "
      "cat(paste0(t$name, '\\n'), sep = '')"}},
    {"/usr/bin/python3",
     {"-c", "import pandas"},
     {"-c",
      "import sys, pandas; t = pandas.read_csv(sys.argv[1], sep='\\t'); print(t.shape[0], t.shape[1]); "
      "print('\\n'.join(t['name']))"}},
};

struct TableCase {
    const char* fixture;
    const char* names;  // the sequence names in table order, one a line
};

const TableCase tableCases[] = {
    {"outputs/quotes-in-names.phy", "\"Homo\nPan\"t\nGorilla\nPongo\n"},
    {"outputs/quotes-in-quoted-names.nex", "Homo \"sapiens\" x\nPan's \"\"\nPongo\n"},
};

TEST(table_readers, read_every_row_and_name_whole) {
    for (const TableReader& reader : tableReaders) {
        SCOPED_TRACE(reader.tool);
        std::string scratch = MakeScratchFolder();
        bool installed = access(reader.tool, X_OK) == 0 && RunProgram(reader.tool, reader.probe, scratch, RunSetup()).status == 0;
        fs::remove_all(scratch);
        if (!installed) {
            std::cout << "skipped: " << reader.tool << " or its library is not installed\n";
            continue;
        }
        for (const TableCase& table : tableCases) {
            SCOPED_TRACE(table.fixture);
            std::string folder = MakeScratchFolder();
            fs::copy_file(std::string(TARVELLO_TEST_DATA) + "/" + table.fixture, folder + "/in");
            ProgramRun run = RunProgram(TARVELLO_BINARY, {"in", "-t"}, folder, RunSetup());
            ASSERT_EQ(run.status, 0) << run.stderrText;
            std::vector<std::string> arguments = reader.arguments;
            arguments.push_back(folder + "/in.haps.tsv");
            ProgramRun read = RunProgram(reader.tool, arguments, folder, RunSetup());
            ASSERT_EQ(read.status, 0) << read.stderrText;
            size_t rows = 0;
            for (const char* c = table.names; *c != '\0'; c++) rows += *c == '\n';
            EXPECT_EQ(read.stdoutText, std::to_string(rows) + " 5\n" + table.names)
                << ReadWholeFile(folder + "/in.haps.tsv");
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        }
    }
}

}  // namespace
