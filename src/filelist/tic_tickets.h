// FidoNet tickets (.TIC files) as a description source: the ticket that names a file in its
// File line gives that file's LDesc lines, else its Desc line.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

namespace lomarix {

struct DescriptionBuffer;

struct Ticket {
  std::string file;                // the File line's name
  std::string desc;                // the Desc line, "" for none
  std::vector<std::string> ldesc;  // the LDesc lines in order
  // The description the ticket gives: its LDesc lines, else its Desc line.
  std::vector<std::string> Description() const;
};

// One ticket's text: keywords in any case, a blank or tab before the value, CR LF or LF line
// ends. False when it names no file.
bool ParseTicket(const std::string& text, Ticket& ticket);

class TicTickets {
 public:
  // Reads the tickets (*.tic in any case) of the directory; the first ticket in byte order of
  // its name is taken for a file that several name. Tickets that cannot be read are passed
  // over. The number of tickets read.
  std::size_t Load(const std::string& dir);
  // Fills the buffer with the ticket's description of the file (found ignoring the case of
  // a to z); the bytes used, 0 when no ticket describes it. `ticket` gets the ticket's name.
  std::size_t Describe(const std::string& name, DescriptionBuffer& buffer,
                       std::string& ticket) const;

 private:
  struct Held {
    std::string ticket_name;
    std::vector<std::string> lines;
  };
  std::unordered_map<std::string, Held> by_name_;  // upper-cased file name
};

}  // namespace lomarix
