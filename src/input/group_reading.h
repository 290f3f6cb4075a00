// The sources of groups, private to the input floor (groups.cpp and the
// readers of each source). A source fills a GroupAssignment; ReadGroups
// checks it and puts it into the run state.
#ifndef TARVELLO_INPUT_GROUP_READING_H
#define TARVELLO_INPUT_GROUP_READING_H

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Names and paths in messages are cut to this many characters, so that
// every message stays within 80.
const int MESSAGE_NAME_LENGTH = 30;

struct GroupAssignment {
    std::vector<std::string> group;  // per sequence; "" for none yet
    std::vector<char> assigned;      // per sequence: 1 once a group is given
    // The groups in their order, when the source sets one (a TRAITS
    // block's labels); empty: in the order of first appearance among the
    // sequences.
    std::vector<std::string> order;
    // What a sequence without a group lacks in the message: "no line in
    // groups file for", ...
    const char* lacking;
};

// The sequences by their plain names, for a source that names them. Two
// sequences of one name make matching by name ambiguous: that ends the run.
struct SequenceNames {
    std::unordered_map<std::string, int> sequenceOf;
};
void IndexSequenceNames(SequenceNames* names);

// Gives the sequence that label names the group; label is cut to 49
// characters first. A label that names no sequence, or one named before,
// ends the run with a message that names where ("groups file line 4").
void AssignByName(const SequenceNames& names, const std::string& label, const std::string& group, const char* where,
                  int line, GroupAssignment* assignment);

// The sources (group_table.cpp, group_names.cpp, traits_block.cpp).
void ReadGroupTable(const char* path, GroupAssignment* assignment);
void GroupsFromNames(char separator, int field, GroupAssignment* assignment);
void ReadTraitsGroups(GroupAssignment* assignment);
// The TRAITS block of the text of a whole input, for ReadTraitsGroups and
// the tests.
void TraitsGroupsFromText(std::string_view text, GroupAssignment* assignment);

// Strips blanks, tabs and carriage returns from both ends.
std::string TrimField(const std::string& text);

#endif
