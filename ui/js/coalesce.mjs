// Wraps task so that a call while it runs makes it run once more when it ends, however many calls came
// meanwhile: the promise each caller gets settles after a run that began after its call.
export function coalesced(task) {
  let running = null;
  let again = false;
  return () => {
    if (running) {
      again = true;
      return running;
    }
    running = (async () => {
      try {
        do {
          again = false;
          await task();
        } while (again);
      } finally {
        running = null;
      }
    })();
    return running;
  };
}
