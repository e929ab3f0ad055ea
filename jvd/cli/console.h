#ifndef JVD_CONSOLE_H
#define JVD_CONSOLE_H

/// What the tool needs of the console it runs in.
namespace console {

/// True when standard error goes to a terminal rather than a file or a pipe.
bool standardErrorIsTerminal();

/// While one lives, Ctrl-C (SIGINT) does nothing but note that it came;
/// the handler that was there before comes back when it goes.
class InterruptCatcher
{
public:
    InterruptCatcher();
    ~InterruptCatcher();
    InterruptCatcher(const InterruptCatcher &) = delete;
    InterruptCatcher &operator=(const InterruptCatcher &) = delete;

    /// Whether Ctrl-C came since this catcher was made.
    static bool caught();

private:
    void (*previous)(int);
};

} // namespace console

#endif
