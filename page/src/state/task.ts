import { useRef, useState } from "preact/hooks";
import type { OnProgress, Progress } from "../commands";
import { messageOf } from "../invoke";

export interface Outcome {
  failed: boolean;
  message: string;
}

/** May answer a message for the user. */
export type Work = (report: OnProgress) => Promise<string | void>;

/** One piece of work at a time, and how the last one ended. */
export interface Task<Name extends string = string> {
  busy?: Progress & { name: Name };
  outcome?: Outcome & { name: Name };
  /** Does nothing while busy. Answers whether the work succeeded. */
  run(name: Name, detail: string, work: Work): Promise<boolean>;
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
        setState(message ? { outcome: { name, failed: false, message } } : {});
        return true;
      } catch (error) {
        setState({ outcome: { name, failed: true, message: messageOf(error) } });
        return false;
      } finally {
        started.current = false;
      }
    },
    dismiss: () => setState(({ busy }) => ({ busy })),
  };
}
