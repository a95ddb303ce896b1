/*
 * Holds the built-in demo songs as plain data: one table, built inside demoSongs and handed out by
 * const reference. Each song gives a title, the name of its rhythm, a tempo in BPM, an optional
 * lead-in, its parts and a plan. Each plan entry picks a part by index, a variation, a harmony
 * value and a solo tone by name. For example, JINGLE BELLS plays part 0 on variation 0, then part
 * 1 on variations 1 and 2. Nothing here checks the names or the notation; that happens when
 * buildDemo compiles a song.
 */
#include "content/Demos.h"

namespace VX
{
// Ten public-domain carols. Melodies and chords are written bar for bar in the demo notation; each
// source line below is one phrase of the tune. A melody's bar after "||" is the ending that
// replaces the part's last bar (which carries a pickup into the repeat) in the song's last pass.
const std::vector<DemoSong>& demoSongs()
{
    // The table is built on the first call only, and the language makes that initialization run
    // once even if the first calls come at the same time. Adjacent string literals are joined into
    // one string. So every source line of a melody or chord line except its last must end in "|",
    // or two bars would merge, such as "E4:16" running into "E4:4". Bar contents add up in steps.
    // "D4:4 B4:4 A4:4 G4:4" fills 16 steps, a lone chord "G" fills its bar, and "G:8 D7:8" splits
    // a bar 8 and 8. The Waltz songs write 12-step bars such as "G4:6 A4:2 G4:4".
    static const std::vector<DemoSong> songs = {
        // title               rhythm           tempo  lead-in
        { "JINGLE BELLS",      "Shuffle",       126.0, "",
          {
              // part 0: melody, chords
              { "D4:4 B4:4 A4:4 G4:4 | D4:12 D4:2 D4:2 | D4:4 B4:4 A4:4 G4:4 | E4:16 |"
                "E4:4 C5:4 B4:4 A4:4 | F#4:16 | D5:4 D5:4 C5:4 A4:4 | B4:16 |"
                "D4:4 B4:4 A4:4 G4:4 | D4:16 | D4:4 B4:4 A4:4 G4:4 | E4:12 E4:4 |"
                "E4:4 C5:4 B4:4 A4:4 | D5:4 D5:4 D5:4 D5:4 | E5:4 D5:4 C5:4 A4:4 | G4:8 D5:8",
                "G | G | G | C | C | D7 | D7 | G | G | G | G | C | C | D7 | D7 | G:8 D7:8" },
              // part 1: melody, chords
              { "B4:4 B4:4 B4:8 | B4:4 B4:4 B4:8 | B4:4 D5:4 G4:6 A4:2 | B4:16 |"
                "C5:4 C5:4 C5:6 C5:2 | C5:4 B4:4 B4:4 B4:2 B4:2 | B4:4 A4:4 A4:4 B4:4 | A4:8 D5:8 |"
                "B4:4 B4:4 B4:8 | B4:4 B4:4 B4:8 | B4:4 D5:4 G4:6 A4:2 | B4:16 |"
                "C5:4 C5:4 C5:6 C5:2 | C5:4 B4:4 B4:4 B4:2 B4:2 | D5:4 D5:4 C5:4 A4:4 | G4:16",
                "G | G | G | G | C | G | A7 | D7 | G | G | G | G | C | G | D7 | G" },
          },
          {   // plan: part, variation, harmony, solo tone
              { 0, 0, 0, "Clarinet"       },
              { 1, 1, 2, "Brassy"         },
              { 1, 2, 1, "Sync Lead"      },
          } },
        { "JOY TO THE WORLD",  "Rock'n' Roll",  136.0, "",
          {
              // part 0: melody, chords
              { "D5:4 C#5:3 B4:1 A4:6 G4:2 | F#4:4 E4:4 D4:6 A4:2 | B4:6 B4:2 C#5:6 C#5:2 | D5:14 D5:2 |"
                "D5:2 C#5:2 B4:2 A4:2 A4:3 G4:1 F#4:2 D5:2 | D5:2 C#5:2 B4:2 A4:2 A4:3 G4:1 F#4:2 F#4:2 |"
                "F#4:2 F#4:2 F#4:2 F#4:1 G4:1 A4:6 G4:1 F#4:1 | E4:2 E4:2 E4:2 E4:1 F#4:1 G4:6 F#4:1 E4:1 |"
                "F#4:2 D5:4 B4:2 A4:3 G4:1 F#4:2 G4:2 | F#4:4 E4:4 D4:8",
                "D | D/A:4 A7:4 D:8 | G:8 A:8 | D | D | D | D | A7 | D:14 G:2 | D/A:4 A7:4 D:8" },
          },
          {   // plan: part, variation, harmony, solo tone
              { 0, 0, 0, "Saw Lead"       },
              { 0, 1, 2, "Brassy"         },
              { 0, 2, 1, "Space"          },
          } },
        { "SILENT NIGHT",      "Waltz",         78.0,  "",
          {
              // part 0: melody, chords
              { "G4:6 A4:2 G4:4 | E4:12 | G4:6 A4:2 G4:4 | E4:12 | D5:8 D5:4 | B4:12 | C5:8 C5:4 | G4:12 |"
                "A4:8 A4:4 | C5:6 B4:2 A4:4 | G4:6 A4:2 G4:4 | E4:12 | A4:8 A4:4 | C5:6 B4:2 A4:4 | G4:6 A4:2 G4:4 | E4:12 |"
                "D5:8 D5:4 | F5:6 D5:2 B4:4 | C5:12 | E5:12 | C5:4 G4:4 E4:4 | G4:6 F4:2 D4:4 | C4:12 | ~:12",
                "C | C | C | C | G7 | G7 | C | C | F | F | C | C | F | F | C | C | G7 | G7 | C | C | C | G7 | C | C" },
          },
          {   // plan: part, variation, harmony, solo tone
              { 0, 0, 1, "String Machine" },
              { 0, 1, 2, "Reed Organ"     },
          } },
        { "DECK THE HALLS",    "8 Beat",        120.0, "",
          {
              // part 0: melody, chords
              { "D5:6 C5:2 B4:4 A4:4 | G4:4 A4:4 B4:4 G4:4 | A4:2 B4:2 C5:2 A4:2 B4:6 A4:2 | G4:4 F#4:4 G4:8 |"
                "D5:6 C5:2 B4:4 A4:4 | G4:4 A4:4 B4:4 G4:4 | A4:2 B4:2 C5:2 A4:2 B4:6 A4:2 | G4:4 F#4:4 G4:8 |"
                "A4:6 B4:2 C5:4 A4:4 | B4:6 C5:2 D5:4 A4:4 | B4:2 C#5:2 D5:4 E5:2 F#5:2 G5:4 | F#5:4 E5:4 D5:8 |"
                "D5:6 C5:2 B4:4 A4:4 | G4:4 A4:4 B4:4 G4:4 | E5:2 E5:2 E5:2 E5:2 D5:6 C5:2 | B4:4 A4:4 G4:8",
                "G | G | D7:8 G:8 | G:4 D7:4 G:8 | G | G | D7:8 G:8 | G:4 D7:4 G:8 |"
                "D7 | G:8 D:8 | Em:8 A7:8 | D:4 A7:4 D:8 | G | G | C:8 D7:8 | G:4 D7:4 G:8" },
          },
          {   // plan: part, variation, harmony, solo tone
              { 0, 0, 0, "Toy Piano"      },
              { 0, 1, 2, "Vibes"          },
          } },
        { "GOD REST YE",       "Funk",          100.0, "E4:4",
          {
              // part 0: melody, chords
              { "E4:4 B4:4 B4:4 A4:4 | G4:4 F#4:4 E4:4 D4:4 | E4:4 F#4:4 G4:4 A4:4 | B4:12 E4:4 |"
                "E4:4 B4:4 B4:4 A4:4 | G4:4 F#4:4 E4:4 D4:4 | E4:4 F#4:4 G4:4 A4:4 | B4:12 B4:4 |"
                "C5:4 A4:4 B4:4 C5:4 | D5:4 E5:4 B4:4 A4:4 | G4:4 E4:4 F#4:4 G4:4 | A4:8 G4:4 A4:4 |"
                "B4:8 C5:4 B4:4 | B4:4 A4:4 G4:4 F#4:4 | E4:8 G4:2 F#4:2 E4:4 | A4:8 G4:4 A4:4 |"
                "B4:4 C5:4 D5:4 E5:4 | B4:4 A4:4 G4:4 F#4:4 | E4:12 E4:4 || E4:16",
                "Em:8 B7:8 | Em:4 Bm:4 C:4 G:4 | C:4 B7:4 Em:4 Am:4 | B:12 Em:4 |"
                "Em:8 B7:8 | Em:4 Bm:4 C:4 G:4 | C:4 B7:4 Em:4 Am:4 | B:12 E:4 |"
                "Am:4 D:4 G:4 C:4 | G7:4 C:4 G:4 B7:4 | Em:4 A7:4 D:4 G:4 | D:8 Em:4 D:4 |"
                "G:8 C:4 G:4 | G:4 D7:4 Em:4 B:4 | Em:12 A7:4 | D:8 G:4 D7:4 |"
                "G:4 C:4 G:4 C:4 | G:4 D7:4 Em:4 B:4 | Em" },
          },
          {   // plan: part, variation, harmony, solo tone
              { 0, 0, 0, "Square Lead"    },
              { 0, 2, 2, "Sax"            },
          } },
        { "O CHRISTMAS TREE",  "Waltz",         126.0, "D4:2",
          {
              // part 0: melody, chords
              { "G4:3 G4:1 G4:4 A4:4 | B4:3 B4:1 B4:6 B4:2 | A4:2 B4:2 C5:4 F#4:4 | A4:4 G4:4 r:2 D5:2 |"
                "D5:2 B4:2 E5:6 D5:2 | D5:2 C5:2 C5:6 C5:2 | C5:2 A4:2 D5:6 C5:2 | C5:2 B4:2 B4:4 r:2 D4:2 |"
                "G4:3 G4:1 G4:4 A4:4 | B4:3 B4:1 B4:6 B4:2 | A4:2 B4:2 C5:4 F#4:4 | A4:4 G4:4 r:2 D4:2 || A4:4 G4:8",
                "G:8 D:4 | G | Am:8 D7:4 | D7:4 G:8 | G7:4 C:8 | D7 | D7 | G |"
                "G:8 D:4 | G | Am:8 D7:4 | D7:4 G:8" },
          },
          {   // plan: part, variation, harmony, solo tone
              { 0, 0, 0, "Whistle"        },
              { 0, 1, 1, "Vibes"          },
          } },
        { "HARK THE HERALD",   "Disco",         116.0, "",
          {
              // part 0: melody, chords
              { "C4:4 F4:4 F4:6 E4:2 | F4:4 A4:4 A4:4 G4:4 | C5:4 C5:4 C5:6 Bb4:2 | A4:4 G4:4 A4:8 |"
                "C4:4 F4:4 F4:6 E4:2 | F4:4 A4:4 A4:4 G4:4 | C5:4 G4:4 G4:6 E4:2 | E4:4 D4:4 C4:8 |"
                "C5:4 C5:4 C5:4 F4:4 | Bb4:4 A4:4 A4:4 G4:4 | C5:4 C5:4 C5:4 F4:4 | Bb4:4 A4:4 A4:4 G4:4 |"
                "D5:4 D5:4 D5:4 C5:4 | Bb4:4 A4:4 Bb4:8 | G4:4 A4:2 Bb4:2 C5:6 F4:2 | F4:4 G4:4 A4:8 |"
                "D5:6 D5:2 D5:4 C5:4 | Bb4:4 A4:4 Bb4:8 | G4:4 A4:2 Bb4:2 C5:6 F4:2 | F4:4 G4:4 F4:8",
                "F:12 C:4 | F:8 C:8 | F:4 Am:4 Bb:8 | F:4 C:4 F:8 | F:12 C:4 | Dm:4 F:4 G7:8 | Am:4 G:4 C:8 | Am:4 G:4 C:8 |"
                "C:12 F:4 | C7:4 F:4 C:8 | C:12 F:4 | C7:4 F:4 C:8 | Bb | Gm:4 D7:4 Gm:8 | C7:8 F:8 | F:4 C:4 F:8 |"
                "Bb | Gm:4 D7:4 Gm:8 | C7:8 F:8 | F:4 C7:4 F:8" },
          },
          {   // plan: part, variation, harmony, solo tone
              { 0, 0, 0, "Sync Lead"      },
              { 0, 2, 2, "Brassy"         },
          } },
        { "WENCESLAS",         "March",         104.0, "",
          {
              // part 0: melody, chords
              { "G4:4 G4:4 G4:4 A4:4 | G4:4 G4:4 D4:8 | E4:4 D4:4 E4:4 F#4:4 | G4:8 G4:8 |"
                "G4:4 G4:4 G4:4 A4:4 | G4:4 G4:4 D4:8 | E4:4 D4:4 E4:4 F#4:4 | G4:8 G4:8 |"
                "D5:4 C5:4 B4:4 A4:4 | B4:4 A4:4 G4:8 | E4:4 D4:4 E4:4 F#4:4 | G4:8 G4:8 |"
                "D4:4 D4:4 E4:4 F#4:4 | G4:4 G4:4 A4:8 | D5:4 C5:4 B4:4 A4:4 | G4:8 C5:8 | G4:16",
                "G | G | Em:8 D:8 | G | G | G | Em:8 D:8 | G | G:8 D:8 | G | Em:8 D:8 | G |"
                "D | G:8 D:8 | G:8 D7:8 | G:8 C:8 | G" },
          },
          {   // plan: part, variation, harmony, solo tone
              { 0, 0, 0, "Harmonica"      },
              { 0, 1, 2, "Reed Organ"     },
          } },
        { "O COME ALL YE",     "Reggae",        92.0,  "G4:4",
          {
              // part 0: melody, chords
              { "G4:8 D4:4 G4:4 | A4:8 D4:8 | B4:4 A4:4 B4:4 C5:4 | B4:8 A4:4 G4:4 | G4:8 F#4:4 E4:4 |"
                "F#4:4 G4:4 A4:4 B4:4 | F#4:8 E4:6 D4:2 | D4:16 | D5:8 C5:4 B4:4 | C5:8 B4:8 |"
                "A4:4 B4:4 G4:4 A4:4 | F#4:8 D4:4 G4:4 | G4:4 F#4:4 G4:4 A4:4 | G4:8 D4:4 B4:4 | B4:4 A4:4 B4:4 C5:4 |"
                "B4:8 A4:4 B4:4 | C5:4 B4:4 A4:4 G4:4 | F#4:8 G4:4 C5:4 | B4:8 A4:6 G4:2 | G4:12 G4:4 || G4:16",
                "G | C:8 D:8 | G:4 D:4 G:4 C:4 | G:8 D:4 Em:4 | Em:8 D:4 A:4 |"
                "D:4 G:4 D:4 G:4 | D:8 A7:6 D:2 | D | G:8 Am:4 G:4 | D7:8 G:8 |"
                "D:4 G:4 Em:4 Am:4 | D:12 G:4 | G:4 D:4 G:4 D7:4 | G | G:4 D:4 G:4 D7:4 |"
                "G:8 D:4 G:4 | D7:4 G:4 D:4 Em:4 | D:8 G:4 C:4 | G:8 D:6 G:2 | G" },
          },
          {   // plan: part, variation, harmony, solo tone
              { 0, 0, 1, "E.Piano"        },
              { 0, 1, 2, "Reed Organ"     },
          } },
        { "WE WISH YOU",       "Waltz",         138.0, "G4:4",
          {
              // part 0: melody, chords
              { "C5:4 C5:2 D5:2 C5:2 B4:2 | A4:4 A4:4 A4:4 | D5:4 D5:2 E5:2 D5:2 C5:2 | B4:4 G4:4 G4:4 |"
                "E5:4 E5:2 F5:2 E5:2 D5:2 | C5:4 A4:4 G4:2 G4:2 | A4:4 D5:4 B4:4 | C5:8 G4:4 || C5:12",
                "C | F | D7 | G | E7 | Am | F:4 G7:8 | C" },
          },
          {   // plan: part, variation, harmony, solo tone
              { 0, 0, 0, "Music Box"      },
              { 0, 1, 1, "Accordion"      },
              { 0, 2, 2, "Accordion"      },
          } },
    };
    // The reference stays valid for the whole program, and every const char* in the table points
    // at a string literal, so callers may keep both. In O CHRISTMAS TREE the part's last bar,
    // "A4:4 G4:4 r:2 D4:2" (12 steps), gives way in the last pass to the "||" ending "A4:4 G4:8",
    // also 12 steps. Its chord line has no "||" and plays "D7:4 G:8" under both bars.
    return songs;
}
} // namespace VX
