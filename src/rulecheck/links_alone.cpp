// The main of the programs that link one rule library whole (see CMakeLists.txt): whether they
// link is the check; they do nothing when run.

int main()
{
    return 0;
}
