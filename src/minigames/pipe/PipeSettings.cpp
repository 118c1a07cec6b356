#include "minigames/pipe/PipeSettings.h"

namespace velko::pipe {

Side pipe_side_from_letter(char letter)
{
    switch (letter) {
    case 'U':
        return 0;
    case 'R':
        return 1;
    case 'D':
        return 2;
    case 'L':
        return 3;
    default:
        return -1;
    }
}

} // namespace velko::pipe
