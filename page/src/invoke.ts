import { transport } from "./transport";

interface OpenCall {
  resolve(answer: unknown): void;
  reject(error: Error): void;
  onProgress?(progress: unknown): void;
}

const openCalls = new Map<number, OpenCall>();
// Starts anywhere, so that a reloaded page does not take late answers to the old one for its own.
let lastId = Math.floor(Math.random() * 2 ** 31);

transport?.addEventListener("message", ({ data: reply }) => {
  if (!("id" in reply)) return;
  const call = openCalls.get(reply.id);
  if (!call) return;
  if ("progress" in reply) return call.onProgress?.(reply.progress);

  openCalls.delete(reply.id);
  if ("ok" in reply) call.resolve(reply.ok);
  else call.reject(new Error(typeof reply.error === "string" ? reply.error : JSON.stringify(reply.error)));
});

/** Calls a command. A refusal is an `Error` whose message is for the user. `onProgress` becomes the call's channel. */
export function invoke<Answer = null, Progress = never>(
  command: string,
  args: object = {},
  onProgress?: (progress: Progress) => void,
): Promise<Answer> {
  return new Promise((resolve, reject) => {
    if (!transport) throw new Error("此页面只能在澄屿Ai-Helmwise中使用。");
    const id = ++lastId;
    openCalls.set(id, { resolve, reject, onProgress });
    transport.postMessage(JSON.stringify({ id, command, args: onProgress ? { ...args, onProgress: id } : args }));
  });
}

export function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}
