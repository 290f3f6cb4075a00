// The files a run writes after its report: the haplotype file, with -t the
// membership table, with -w the network picture, with groups the groups
// table, with --arlequin the Arlequin project, with --stats the statistics
// table, with --graphml the network as GraphML and with --html the network
// page. They are opened together and, by the driver, renamed into place
// together, so that a failure in one leaves every older file as it was.
#include "output/output.h"
#include "base/run_state.h"

#include <cstdlib>
#include <new>

namespace {

// What the writers of the set share: the network, built before any file is
// opened, once for every file that shows it; and with the page, the
// picture drawn once into memory, which both the SVG file and the page
// hold.
struct SetContent {
    const RunNetwork* network;
    char* picture;
    size_t pictureSize;
};

void WriteHaplotypes(FILE* file, const SetContent&) { HaplotypeFileFormat()->write(file); }
void WriteTable(FILE* file, const SetContent&) { WriteMembershipTable(file); }
void WriteGroups(FILE* file, const SetContent&) { WriteGroupsTable(file); }
void WriteArlequin(FILE* file, const SetContent&) { WriteArlequinProject(file); }
void WriteStatistics(FILE* file, const SetContent&) { WriteRunStatistics(file); }
void WriteGraphml(FILE* file, const SetContent& content) { WriteNetworkGraphml(file, *content.network); }
void WritePage(FILE* file, const SetContent& content) { WriteNetworkPage(file, content.picture, content.pictureSize); }

void WritePicture(FILE* file, const SetContent& content) {
    if (content.picture != nullptr)
        WriteBytesStraight(file, content.picture, content.pictureSize);
    else
        WriteHaplotypeNetwork(file, *content.network);
}

void DrawPictureIntoMemory(SetContent* content) {
    FILE* memory = open_memstream(&content->picture, &content->pictureSize);
    if (memory == nullptr) AllocationFailed("networkPage", 0);
    WriteHaplotypeNetwork(memory, *content->network);
    if (ferror(memory) || fclose(memory) != 0) AllocationFailed("networkPage", (long long)content->pictureSize);
}

// The files of the set, in the order they are opened, written and put in
// place. A file whose name the run state does not hold (FormHaplotypeFileName
// names only the files the settings ask for) is not written.
struct SetFile {
    char* RunState::*path;
    const char* createMessage;
    const char* writeMessage;
    void (*write)(FILE* file, const SetContent& content);
};

const SetFile SET_FILES[] = {
    {&RunState::haplotypeFile, "cannot create haplotype file", "cannot write haplotype file", WriteHaplotypes},
    {&RunState::tableFile, "cannot create table file", "cannot write table file", WriteTable},
    {&RunState::networkFile, "cannot create network file", "cannot write network file", WritePicture},
    {&RunState::groupsFile, "cannot create groups file", "cannot write groups file", WriteGroups},
    {&RunState::arlequinFile, "cannot create Arlequin file", "cannot write Arlequin file", WriteArlequin},
    {&RunState::statisticsFile, "cannot create statistics file", "cannot write statistics file", WriteStatistics},
    {&RunState::graphmlFile, "cannot create GraphML file", "cannot write GraphML file", WriteGraphml},
    {&RunState::pageFile, "cannot create network page", "cannot write network page", WritePage},
};
static_assert(sizeof SET_FILES / sizeof SET_FILES[0] <= MAX_OUTPUT_FILES, "every file of the set fits in RunOutputs");

}  // namespace

void RefuseOutputsTooLarge() {
    // A picture of more circles than this can be neither laid out in time
    // nor read. Every option that draws it (-w, --network=, --html,
    // --layout=) sets drawNetwork.
    const int MOST_NETWORK_HAPLOTYPES = 5000;
    if (run.settings.drawNetwork && run.numHaplotypes > MOST_NETWORK_HAPLOTYPES) {
        snprintf(messageBuffer, sizeof messageBuffer, "the network has %d haplotypes; at most %d can be drawn",
                 run.numHaplotypes, MOST_NETWORK_HAPLOTYPES);
        PrintError(messageBuffer);
    }
    // The GraphML alone draws nothing, but its network is built from a
    // table of the distances of every pair of haplotypes, as the picture's.
    if (run.settings.writeGraphml && run.numHaplotypes > MOST_NETWORK_HAPLOTYPES) {
        snprintf(messageBuffer, sizeof messageBuffer,
                 "the network has %d haplotypes; at most %d can be written as GraphML", run.numHaplotypes,
                 MOST_NETWORK_HAPLOTYPES);
        PrintError(messageBuffer);
    }
    // Pairwise deletion compares every pair of sequences.
    const int MOST_PAIRWISE_SEQUENCES = 20000;
    if (run.settings.writeStatistics && run.settings.pairwiseDeletion && run.ntaxa > MOST_PAIRWISE_SEQUENCES) {
        snprintf(messageBuffer, sizeof messageBuffer, "pairwise deletion is limited to %d sequences",
                 MOST_PAIRWISE_SEQUENCES);
        PrintError(messageBuffer);
    }
}

void WriteHaplotypeFileAhead() {
    // Past the limits the haplotype file is large (a row per haplotype):
    // with threads to spare it is written while the report is listed.
    if (run.settings.threads < 2 || !PastTheLimits() || run.haplotypeFile == nullptr) return;
    FILE* stream = OpenFileAhead(run.haplotypeFile);
    if (stream == nullptr) return;
    int formatted = 1;
    AllocateQuietly(1);
    try {
        HaplotypeFileFormat()->write(stream);
    } catch (const std::bad_alloc&) {
        formatted = 0;
    }
    AllocateQuietly(0);
    StartWritingAhead(formatted);
}

void WriteOutputFiles(RunOutputs* outputs) {
    const SetFile* written[MAX_OUTPUT_FILES];
    int count = 0;
    for (const SetFile& file : SET_FILES) {
        if (run.*file.path == nullptr) continue;
        written[count] = &file;
        outputs->files[count++] = {run.*file.path, file.createMessage, file.writeMessage, nullptr, nullptr, nullptr};
    }
    outputs->count = count;
    // The network is built before any file is opened, once for every file that shows it.
    if ((run.settings.drawNetwork || run.settings.writeGraphml) && !outputs->networkBuilt)
        BuildRunNetwork(&outputs->network);
    SetContent content = {&outputs->network, nullptr, 0};
    if (count > 0 && written[0]->path == &RunState::haplotypeFile) FinishWritingAhead(&outputs->files[0]);
    OpenOutputFiles(outputs->files, count);

    if (run.pageFile != nullptr) DrawPictureIntoMemory(&content);
    for (int i = 0; i < count; i++)
        if (!outputs->files[i].writtenAhead) written[i]->write(outputs->files[i].stream, content);
    free(content.picture);
}
