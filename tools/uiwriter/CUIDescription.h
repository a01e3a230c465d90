// Reads the readable description of a template library into a writer. One record per line; '#' starts a
// comment line; nesting of window records follows indentation:
//   named <id> <name> [<second>]           sound <id> <name>
//   colour <id> <effect> <RRGGBBAA> <RRGGBBAA>
//   font <id> <name> <file>                texture <id> <name> <file>
//   image <id> <texture id> <left> <top> <right> <bottom>
//   style <id> <name> font=<id> [size= line= h= v= effect= offset=x,y border=w,h]
//     state <id> <RRGGBBAA> <RRGGBBAA> [<effect>]    slot <slot> <image id>    event <event> <sound id>
//   template <id> <name>
//     window <name> kind=<k> style=<id> [layer= flags= image= align= layout=h,v,x,y,w,h text=id,context
//            tip=id,context tip2=id,context command= parameter= prop=key,value ...]
//     hotkey <command> <parameter> <key> [<key> <key>]
#pragma once

#include <string>

#include "tools/uiwriter/CFmtUIWriter.h"

// False with a message naming the line when a line is malformed.
bool ParseUIDescription(const std::string& text, CFmtUIWriter& writer, std::string& error);
