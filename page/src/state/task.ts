import { useRef, useState } from "preact/hooks";
import type { OnProgress, Progress } from "../commands";
import { messageOf } from "../invoke";

export interface Outcome {
  failed: boolean;
  message: string;
}

/** One piece of work at a time, and how the last one ended. */
export interface Task<Name extends string = string> {
  busy?: Progress & { name: Name };
  outcome?: Outcome;
  /** Does nothing while busy. The work may answer a message for the user; `run` answers whether it succeeded. */
  run(name: Name, detail: string, work: (report: OnProgress) => Promise<string | void>): Promise<boolean>;
  dismiss(): void;
}

export function useTask<Name extends string>(): Task<Name> {
  const [state, setState] = useState<Pick<Task<Name>, "busy" | "outcome">>({});
  // Not part of the state, because a second click can come before the next render.
  const started = useRef(false);

  return {
    ...state,
    async run(name, detail, work) {
      if (started.current) return false;
      started.current = true;
      const report: OnProgress = (progress) => setState({ busy: { ...progress, name } });
      report({ percent: null, detail });
      try {
        const message = await work(report);
        setState(message ? { outcome: { failed: false, message } } : {});
        return true;
      } catch (error) {
        setState({ outcome: { failed: true, message: messageOf(error) } });
        return false;
      } finally {
        started.current = false;
      }
    },
    dismiss: () => setState(({ busy }) => ({ busy })),
  };
}
